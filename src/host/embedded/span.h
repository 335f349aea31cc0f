#pragma once
// What a range and the selection do alike, over their live bounds. Private to
// src/host/embedded.

#include <string>

#include "host/embedded/edits.h"
#include "host/embedded/objects.h"

namespace host::embedded {

// The members of host::SpanImpl over an anchor; Interface is RangeImpl or SelectionImpl.
template <class Interface>
class SpanObj : public Interface {
 public:
  explicit SpanObj(Anchor&& anchor) : a_(std::move(anchor)) {}

  std::int32_t Start() override { return Open(), B().start; }
  void SetStart(std::int32_t v) override { SetStartOf(Open(), B(), v); }
  std::int32_t End() override { return Open(), B().end; }
  void SetEnd(std::int32_t v) override { SetEndOf(Open(), B(), v); }
  std::string Text() override { return TextOf(Open(), B().start, B().end); }
  // Information 3 and 4 from the layout; 12 when the start or the last character lies in a
  // table; 31 for an insertion point on an end-of-row mark.
  std::int32_t Information(std::int32_t type) override;
  // Both extend the bounds over the new text.
  void InsertAfter(const std::string& text) override;
  void InsertBefore(const std::string& text) override;
  host::Font Font() override { return Open(), MakeFont(a_); }

 protected:
  // The document and the bounds; fails when the document has been closed.
  Doc& Open() const {
    CheckOpen(*a_.doc);
    return *a_.doc;
  }
  Bounds& B() const { return *a_.bounds; }

  Anchor a_;
};

extern template class SpanObj<host::RangeImpl>;
extern template class SpanObj<host::SelectionImpl>;

}  // namespace host::embedded
