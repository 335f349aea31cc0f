// Revisions: one listed revision, and those overlapping a range.

#include <algorithm>

#include "host/embedded/objects.h"

namespace host::embedded {

namespace {

// What it reports is read when it is made; its range follows later edits.
class RevisionObj : public RevisionImpl {
 public:
  RevisionObj(HostPtr host, DocPtr doc, Span span)
      : host_(std::move(host)), doc_(std::move(doc)), bounds_(doc_->NewBounds(span.start, span.end)) {
    const engine::model::RevisionMark* mark = doc_->model.main.AttrsAt(span.start)->Listed();
    kind_ = static_cast<std::int32_t>(mark->kind);
    author_ = mark->author;
    if (mark->date) {
      const auto& d = *mark->date;
      date_ = DateTime{d.year, d.month, d.day, d.hour, d.minute, d.second};
    }
  }
  std::int32_t Type() override { return CheckOpen(*doc_), kind_; }
  std::string Author() override { return CheckOpen(*doc_), author_; }
  std::optional<DateTime> Date() override { return CheckOpen(*doc_), date_; }
  Range GetRange() override {
    CheckOpen(*doc_);
    return MakeRange(host_, doc_, bounds_->start, bounds_->end);
  }

 private:
  HostPtr host_;
  DocPtr doc_;
  std::shared_ptr<Bounds> bounds_;
  std::int32_t kind_ = 0;
  std::string author_;
  std::optional<DateTime> date_;
};

class RevisionsObj : public RevisionsImpl {
 public:
  explicit RevisionsObj(Anchor anchor) : a_(std::move(anchor)) {}
  std::int32_t Count() override { return List().count; }
  Revision Item(std::int32_t index) override {
    const Listing l = List();
    if (index < 1 || index > l.count) Fail(kErrNoSuchMember, "The requested member of the collection does not exist");
    const Story& story = a_.doc->model.main;
    const Span span = l.collapsed ? l.only : story.RevisionAt(story.NthRevisionStart(l.first + index - 1));
    return MakeRevision(a_.host, a_.doc, span);
  }

 private:
  // The revisions overlapping the range, by their index among the story's revision starts, so
  // that counting and fetching one cost O(log n) however many there are.
  struct Listing {
    Pos first = 0;
    std::int32_t count = 0;
    bool collapsed = false;
    Span only;
  };
  Listing List() const {
    const Span range = a_.Get();
    const Story& story = a_.doc->model.main;
    const Pos s = std::min(range.start, story.Length()), e = std::min(range.end, story.Length());
    Listing l;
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

host::Revision MakeRevision(HostPtr host, DocPtr doc, Span span) {
  return host::Revision(std::make_shared<RevisionObj>(std::move(host), std::move(doc), span));
}

host::Revisions MakeRevisions(Anchor anchor) {
  return host::Revisions(std::make_shared<RevisionsObj>(std::move(anchor)));
}

}  // namespace host::embedded
