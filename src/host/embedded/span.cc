// What a range and the selection do alike beyond reading their bounds: where they lie, and inserting.

#include "host/embedded/span.h"

#include <algorithm>

#include "host/embedded/units.h"

namespace host::embedded {

// Answers where a span lies and inserts text for both ranges and the selection through one
// template; an insertion edits the document first and then fits the same shared bounds around the
// new text.
template <class Interface>
std::int32_t SpanObj<Interface>::Information(std::int32_t type) {
  Doc& doc = Open();
  const Pos start = B().start, end = B().end;
  switch (type) {
    case wdActiveEndPageNumber: return a_.host->Layout(doc).PageOf(end);
    case wdNumberOfPagesInDocument: return a_.host->Layout(doc).PageCount();
    case wdWithInTable: {
      // The end is exclusive, so bounds 4..9 probe characters 4 and 8; an insertion point probes
      // its own position twice.
      const Pos last = end > start ? end - 1 : start;
      return Bool(TableDepthAt(doc, start) > 0 || TableDepthAt(doc, last) > 0);
    }
    case wdAtEndOfRowMarker: return Bool(start == end && IsRowMark(doc, start));
    default: break;
  }
  Fail(kErrBadParameter, "The information " + std::to_string(type) + " is not available");
}

template <class Interface>
void SpanObj<Interface>::InsertAfter(const std::string& text) {
  Doc& doc = Open();
  // Read before the edit, because inserting moves live bounds and could carry the start past the
  // new text.
  const Pos start = B().start;
  const Span s = InsertText(doc, B().end, text);
  B().start = std::min(start, s.start);
  B().end = std::max(B().end, s.end);
}

template <class Interface>
void SpanObj<Interface>::InsertBefore(const std::string& text) {
  Doc& doc = Open();
  const Pos end = B().end;
  const bool collapsed = B().start == B().end;
  const Span s = InsertText(doc, B().start, text);
  B().start = s.start;
  if (collapsed) B().end = s.end;
  else B().end = std::max(B().end, end);
}

template class SpanObj<host::RangeImpl>;
template class SpanObj<host::SelectionImpl>;

}  // namespace host::embedded
