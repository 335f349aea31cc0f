#pragma once
// Where a range of a Writer document's text lies as a TextPlace (office.h): the walk over the
// main text in reading order. The program runs it over the connection; the extension's
// component runs the same walk inside the office, where it makes no round trips.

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
