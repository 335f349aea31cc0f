#pragma once
// What a range and the selection do alike, over their live bounds. Private to
// src/host/embedded.

#include <string>

#include "host/embedded/state.h"

namespace host::embedded {

// The members of host::SpanImpl over an anchor; Interface is RangeImpl or SelectionImpl.
template <class Interface>
class SpanObj : public Interface {
 public:
  explicit SpanObj(Anchor anchor) : a_(std::move(anchor)) {}

  std::int32_t Start() override;
  void SetStart(std::int32_t v) override;
  std::int32_t End() override;
  void SetEnd(std::int32_t v) override;
  std::string Text() override;
  // Information 3 and 4 from the layout; 12 when the start or the last character lies in a
  // table; 31 for an insertion point on an end-of-row mark.
  std::int32_t Information(std::int32_t type) override;
  // Both extend the bounds over the new text.
  void InsertAfter(const std::string& text) override;
  void InsertBefore(const std::string& text) override;
  host::Font Font() override;

 protected:
  // The document and the bounds; fails when the document has been closed.
  Doc& Open() const;
  Bounds& B() const { return *a_.bounds; }

  Anchor a_;
};

extern template class SpanObj<host::RangeImpl>;
extern template class SpanObj<host::SelectionImpl>;

}  // namespace host::embedded
