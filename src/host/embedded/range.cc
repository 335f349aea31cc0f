// A range of a document's main story, and the paragraphs it holds.

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/model/text.h"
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
    // Counts by the paragraph indexes of the first and last character. In "ab\rcd\r" the range [1,
    // 4) gives 1 - 0 + 1 = 2, and [0, 3), which ends with the first mark, gives 1.
    return story.ParagraphEndsBefore(s.end - 1) - story.ParagraphEndsBefore(s.start) + 1;
  }

 private:
  Anchor a_;
};

class RangeObj : public SpanObj<RangeImpl> {
 public:
  RangeObj(Anchor&& anchor, bool of_selection) : SpanObj(std::move(anchor)), of_selection_(of_selection) {}

  host::Revisions Revisions() override { return Open(), MakeRevisions(a_); }
  std::vector<CommentInfo> Comments() override {
    Open();
    return CommentsIn(a_.doc->model, a_.doc->model.main, a_.Get());
  }
  host::Paragraphs Paragraphs() override {
    Open();
    return host::Paragraphs(std::make_shared<ParagraphsObj>(a_));
  }
  void Delete() override {
    Doc& doc = Open();
    // The positions are passed by value, so the live bounds may move during the deletion without
    // changing what is deleted.
    DeleteRange(doc, B().start, B().end);
  }
  // Straight to the font object, not through the Font handle: one call of the range.
  std::int32_t Bold() override { return MakeFont(a_).impl()->Bold(); }
  void SetBold(bool v) override { MakeFont(a_).impl()->SetBold(v); }
  host::ParagraphFormat ParagraphFormat() override { return Open(), MakeParagraphFormat(a_); }
  host::Borders Borders() override { return Open(), MakeBorders(a_); }
  std::int32_t Expand(std::int32_t unit) override {
    Doc& doc = Open();
    // The empty key stands for the main story. The live bounds themselves are handed over, so this
    // range is what grows.
    return ExpandBounds(*a_.host, doc, {}, B(), unit);
  }

  RangeAnchor Own() const { return {a_, of_selection_}; }

 private:
  bool of_selection_;
};

}  // namespace

std::vector<CommentInfo> CommentsIn(const engine::model::Document& doc, const Story& story, Span s) {
  std::vector<CommentInfo> out;
  // A comment's anchor can cover several runs; noting its id on first sight lists it once, at the
  // place where it starts.
  std::vector<int> seen;
  story.ForEachRun(s.start, s.end, [&](Pos, std::u16string_view, const engine::model::Attributes& a) {
    if (!a.comments) return;
    for (int id : *a.comments) {
      if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
      seen.push_back(id);
      auto it = doc.defs->comments.find(id);
      // An id with no comment in the definitions is passed over.
      if (it == doc.defs->comments.end()) continue;
      const engine::model::Comment& c = it->second;
      CommentInfo info{.Id = id, .Author = c.author, .Initial = c.initials, .Date = std::nullopt, .Text = "",
                       .Reply = c.parent.has_value()};
      // Without a date the field stays empty instead of holding a zero date.
      if (c.date) {
        const auto& d = *c.date;
        info.Date = DateTime{d.year, d.month, d.day, d.hour, d.minute, d.second};
        info.Date->OffsetMinutes = d.NumericOffset();
      }
      // Trailing breaks are cut before inner ones become spaces, so "One\rTwo\r" gives "One Two"
      // with no space at the end. Working byte by byte is sound in UTF-8, where these control
      // characters never occur inside a longer sequence.
      info.Text = engine::model::Utf16ToUtf8(c.body.Text(0, c.body.Length()));
      while (!info.Text.empty() && (info.Text.back() == '\r' || info.Text.back() == '\n')) info.Text.pop_back();
      for (char& ch : info.Text)
        if (ch == '\r' || ch == '\n' || ch == '\a') ch = ' ';
      out.push_back(std::move(info));
    }
  });
  return out;
}

host::Range MakeRange(HostPtr host, DocPtr doc, Pos start, Pos end, bool of_selection) {
  // Must come before the next statement, which moves `doc` away.
  auto bounds = doc->NewBounds(start, end);
  return host::Range(
      std::make_shared<RangeObj>(Anchor{std::move(host), std::move(doc), std::move(bounds), {}}, of_selection));
}

std::optional<RangeAnchor> AnchorOf(const host::Range& range) {
  // A null handle and a range of another kind both give null here; StoryAnchorOf then decides
  // whether it is a story range or none of this host's.
  const auto* obj = dynamic_cast<const RangeObj*>(range.impl().get());
  if (obj == nullptr) return StoryAnchorOf(range);
  return obj->Own();
}

}  // namespace host::embedded
