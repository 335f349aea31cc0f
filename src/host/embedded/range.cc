// A range of a document's main story, and the paragraphs it holds.

#include <optional>

#include "host/embedded/edits.h"
#include "host/embedded/objects.h"
#include "host/embedded/span.h"

namespace host::embedded {

namespace {

class ParagraphsObj : public ParagraphsImpl {
 public:
  explicit ParagraphsObj(Anchor anchor) : a_(std::move(anchor)) {}
  // The paragraphs with at least one character in the range; 1 for an insertion point.
  std::int32_t Count() override {
    const Span s = a_.Get();
    if (s.end <= s.start) return 1;
    const Story& story = a_.doc->model.main;
    return story.ParagraphEndsBefore(s.end - 1) - story.ParagraphEndsBefore(s.start) + 1;
  }

 private:
  Anchor a_;
};

class RangeObj : public SpanObj<RangeImpl> {
 public:
  RangeObj(Anchor anchor, bool of_selection) : SpanObj(std::move(anchor)), of_selection_(of_selection) {}

  host::Revisions Revisions() override { return Open(), MakeRevisions(a_); }
  host::Paragraphs Paragraphs() override {
    Open();
    return host::Paragraphs(std::make_shared<ParagraphsObj>(a_));
  }
  void Delete() override {
    Doc& doc = Open();
    DeleteRange(doc, B().start, B().end);
  }
  // Straight to the font object, not through the Font handle: one call of the range.
  std::int32_t Bold() override { return MakeFont(a_).impl()->Bold(); }
  void SetBold(bool v) override { MakeFont(a_).impl()->SetBold(v); }
  host::ParagraphFormat ParagraphFormat() override { return Open(), MakeParagraphFormat(a_); }
  host::Borders Borders() override { return Open(), MakeBorders(a_); }

  RangeAnchor Own() const { return {a_, of_selection_}; }

 private:
  bool of_selection_;
};

}  // namespace

host::Range MakeRange(HostPtr host, DocPtr doc, Pos start, Pos end, bool of_selection) {
  auto bounds = doc->NewBounds(start, end);
  return host::Range(
      std::make_shared<RangeObj>(Anchor{std::move(host), std::move(doc), std::move(bounds)}, of_selection));
}

std::optional<RangeAnchor> AnchorOf(const host::Range& range) {
  const auto* obj = dynamic_cast<const RangeObj*>(range.impl().get());
  if (obj == nullptr) return std::nullopt;
  return obj->Own();
}

}  // namespace host::embedded
