#pragma once
// Where a range of a Writer document's text lies as TextPlaces (text_place.h), found with a few
// calls whatever the length of the document: the text before it in one string (its line ends
// counted) and the portions of its own paragraph before it. Calls to the office cost a fraction of a
// millisecond each, so nothing here goes over the document paragraph by paragraph, except for
// a place in a nested or split table cell, which is found by walking the main text in reading
// order up to it.

#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextCursor.hpp>

#include <utility>

#include "host/libreoffice/text_place.h"

namespace host::libreoffice {

// The places of `range`'s start and end in `doc`'s main text, in the order of the range. A range
// with an end outside the main text gives two places outside it.
std::pair<TextPlace, TextPlace> FindPlaces(const com::sun::star::uno::Reference<com::sun::star::text::XTextDocument>& doc,
                                           const com::sun::star::uno::Reference<com::sun::star::text::XTextCursor>& range);

}  // namespace host::libreoffice
