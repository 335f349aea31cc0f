#pragma once
// Where a range of a Writer document's text lies as a TextPlace (text_place.h): the walk over
// the main text in reading order, up to the range. It costs about a millisecond for each
// paragraph before the range, most of it inside the office (the same walk run there by a
// component of the extension took as long), so the walk stops where the range lies and is made
// once for an insertion point.

#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextRange.hpp>

#include <utility>

#include "host/libreoffice/text_place.h"

namespace host::libreoffice {

// The places of `range`'s start and end in `body` (the document's main text), start first. A
// range with an end outside the main text gives two places outside it.
std::pair<TextPlace, TextPlace> FindPlaces(const com::sun::star::uno::Reference<com::sun::star::text::XText>& body,
                                           const com::sun::star::uno::Reference<com::sun::star::text::XTextRange>& range);

}  // namespace host::libreoffice
