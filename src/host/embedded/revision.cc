// Revisions: one listed revision, and those overlapping a range.

#include <algorithm>
#include <cassert>

#include "host/embedded/objects.h"

namespace host::embedded {

namespace {

// The revision mark a character is listed under, shared with the story (a property change's
// mark lives inside its change).
std::shared_ptr<const engine::model::RevisionMark> ListedMark(const Attributes& a) {
  if (a.deletion) return a.deletion;
  if (a.insertion) return a.insertion;
  if (a.change) return {a.change, &a.change->mark};
  return nullptr;
}

// What it reports is what the document said when it was made: it keeps the story's own
// immutable mark, not a copy (a walk holds one of these for every revision of the document),
// and a deletion the story as it then stood (a shared root, not a copy), to read the insertions
// beneath it from when they are asked for (most never are). Its range follows later edits.
class RevisionObj : public RevisionImpl {
 public:
  // `first` carries the attributes of the span's first character.
  RevisionObj(HostPtr host, DocPtr doc, Span span, StoryKey story, const Attributes& first)
      : host_(std::move(host)), doc_(std::move(doc)), story_(std::move(story)),
        bounds_(story_.IsMain() ? doc_->NewBounds(span.start, span.end) : std::make_shared<Bounds>(Bounds{span.start, span.end})),
        span_(span), mark_(ListedMark(first)) {
    if (mark_->kind == engine::model::RevisionKind::Deletion) as_made_ = StoryOf(*doc_, story_);
  }
  static std::optional<DateTime> HostDate(const std::optional<engine::model::DateTime>& date) {
    std::optional<DateTime> out;
    if (date) {
      const auto& d = *date;
      out = DateTime{d.year, d.month, d.day, d.hour, d.minute, d.second};
      out->OffsetMinutes = d.NumericOffset();
    }
    return out;
  }
  std::int32_t Type() override { return CheckOpen(*doc_), static_cast<std::int32_t>(mark_->kind); }
  std::string Author() override { return CheckOpen(*doc_), mark_->author; }
  std::optional<DateTime> Date() override { return CheckOpen(*doc_), HostDate(mark_->date); }
  // Each character of a deletion is listed under it; the insertions beneath it are its history.
  std::vector<Authorship> CoveredInsertions() override {
    CheckOpen(*doc_);
    std::vector<Authorship> covered;
    const engine::model::RevisionMark* last = nullptr;
    as_made_.ForEachRun(span_.start, span_.end, [&](Pos, std::u16string_view, const engine::model::Attributes& a) {
      const engine::model::RevisionMark* ins = a.insertion.get();
      if (!ins || (last && ins->SameRevision(*last))) return;
      last = ins;
      Authorship who{ins->author, HostDate(ins->date)};
      if (std::find(covered.begin(), covered.end(), who) == covered.end()) covered.push_back(std::move(who));
    });
    return covered;
  }
  bool IsMove() override { return CheckOpen(*doc_), mark_->move; }
  Range GetRange() override {
    CheckOpen(*doc_);
    if (!story_.IsMain()) return MakeStoryRange(host_, doc_, story_, bounds_->start, bounds_->end);
    return MakeRange(host_, doc_, bounds_->start, bounds_->end);
  }

 private:
  HostPtr host_;
  DocPtr doc_;
  StoryKey story_;
  std::shared_ptr<Bounds> bounds_;
  Span span_;  // where it lay when made
  std::shared_ptr<const engine::model::RevisionMark> mark_;
  Story as_made_;  // a deletion's story as it was when made; empty for the others
};

class RevisionsObj : public RevisionsImpl {
 public:
  explicit RevisionsObj(Anchor anchor) : a_(std::move(anchor)) {}
  std::int32_t Count() override { return List().count; }
  Revision Item(std::int32_t index) override {
    const Listing l = List();
    if (index < 1 || index > l.count) Fail(kErrNoSuchMember, "The requested member of the collection does not exist");
    const Story& story = StoryOf(*a_.doc, a_.story);
    const Span span = l.collapsed ? l.only : story.RevisionAt(story.NthRevisionStart(l.first + index - 1));
    return MakeRevision(a_.host, a_.doc, span, a_.story);
  }
  // The listing read once for all members, not again for each.
  std::vector<Revision> All() override {
    const Listing l = List();
    std::vector<Revision> out;
    out.reserve(static_cast<std::size_t>(l.count));
    const Story& story = StoryOf(*a_.doc, a_.story);
    if (l.collapsed) {
      if (l.count > 0) out.push_back(MakeRevision(a_.host, a_.doc, l.only, a_.story));
      return out;
    }
    story.ForEachRevision(l.range.start, l.range.end, [&](Span span, const Attributes& first) {
      out.push_back(host::Revision(std::make_shared<RevisionObj>(a_.host, a_.doc, span, a_.story, first)));
    });
    assert(static_cast<std::int32_t>(out.size()) == l.count && "the listing and the runs agree");
    return out;
  }

 private:
  // The revisions overlapping the range, by their index among the story's revision starts, so
  // that counting and fetching one cost O(log n) however many there are.
  struct Listing {
    Pos first = 0;
    std::int32_t count = 0;
    bool collapsed = false;
    Span only;
    Span range;  // the range's bounds within the story
  };
  Listing List() const {
    const Span range = a_.Get();
    const Story& story = StoryOf(*a_.doc, a_.story);
    const Pos s = std::min(range.start, story.Length()), e = std::min(range.end, story.Length());
    Listing l;
    l.range = {s, e};
    if (s == e) {
      // An insertion point lists the revision that strictly contains it.
      const std::vector<Span> spans = story.RevisionsOverlapping(s, e);
      l.collapsed = true;
      l.count = static_cast<std::int32_t>(spans.size());
      if (!spans.empty()) l.only = spans.front();
      return l;
    }
    l.first = story.RevisionStartsBefore(s);
    const Span at = story.RevisionAt(s);
    if (at.end > at.start && at.start < s) --l.first;  // the revision holding the start began before it
    l.count = story.RevisionStartsBefore(e) - l.first;
    return l;
  }

  Anchor a_;
};

}  // namespace

host::Revision MakeRevision(HostPtr host, DocPtr doc, Span span, StoryKey story) {
  const Attributes& first = *StoryOf(*doc, story).AttrsAt(span.start);
  return host::Revision(std::make_shared<RevisionObj>(std::move(host), std::move(doc), span, std::move(story), first));
}

host::Revisions MakeRevisions(Anchor anchor) {
  return host::Revisions(std::make_shared<RevisionsObj>(std::move(anchor)));
}

}  // namespace host::embedded
