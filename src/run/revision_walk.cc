// The revision walk: one iteration for each revision listed in the search range, each finding
// its revision anew with the next-revision search. Element mode notes each insertion and
// deletion and appends the element around it; page mode appends each page holding a revision.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "result/result.h"
#include "run/run_state.h"
#include "run/skip.h"
#include "selection/selection.h"
#include "selection/selection_queries.h"

namespace run {

namespace {

bool RevIsInsertionOrDeletion(const RunState& s) { return host::IsInsertionOrDeletion(s.rev.Type()); }

}  // namespace

void AppendElement(RunState& s, const host::Range& element) {
  const bool selection = element.IsNothing();
  std::vector<host::CommentInfo> fresh;
  if (s.showComments) {
    Do([&] {
      for (host::CommentInfo& c : (selection ? s.refwa.Selection().Range() : element).Comments()) {
        if (std::find(s.commentsShown.begin(), s.commentsShown.end(), c.Id) != s.commentsShown.end()) continue;
        s.commentsShown.push_back(c.Id);
        fresh.push_back(std::move(c));
      }
    });
  }
  if (selection) Do([&] { accumulator::AppendSelectionToAccumulator(s.Refs()); });
  else Do([&] { accumulator::AppendRangeToAccumulator(s.Refs(), element); });
  if (!fresh.empty()) Do([&] { result::AppendComments(s.Refs(), fresh); });
}

namespace {

// Appends [a, b) of the working copy; the selection is left on it.
void AppendSpan(RunState& s, std::int32_t a, std::int32_t b) {
  Do([&] { s.refwa.Selection().SetStart(a); });
  Do([&] { s.refwa.Selection().SetEnd(b); });
  AppendElement(s);
}

// The insertion point right after the revision handled (not after its element), so that the
// next search finds the next revision even when it lies in the element just appended.
void GoOnAfterRevision(RunState& s) {
  Do([&] { s.refwa.Selection().SetStart(s.revEnd); });
  Do([&] { s.refwa.Selection().SetEnd(s.refwa.Selection().Start()); });
}

// The walk stays in the search range: the next-revision search runs on to the end of the
// document, so a revision found beyond the range is not this run's (and the count of an
// element's revisions takes only those starting in the range, for the same reason).
bool InSearchRange(RunState& s) {
  Do([&] { s.revStart = s.rev.Range().Start(); });
  return !Test([&] { return s.revStart >= s.searchRange.End(); });
}

// The revision's selection off paragraph marks and table end-of-row marks; adjEnd is the end
// before the table adjustment.
void TrimBoundaries(RunState& s) {
  if (Test([&] {
        const std::string text =
            s.refd(s.workName).Range({.Start = s.rev.Range().Start(), .End = s.rev.Range().End()}).Text();
        return text.find('\r') != std::string::npos;
      }))
    Do([&] { selection::TrimParagraphMarks(s.refwa); });
  Do([&] { s.adjEnd = s.refwa.Selection().End(); });
  if (Test([&] { return s.refwa.Selection().Information(host::wdWithInTable) != host::False; }))
    Do([&] { selection::TrimRowMarkers(s.refwa); });
}

// Page mode goes on after the revision. Collapsing to the end of a page just collected is not
// enough: the page selection stops one before the next page, so a revision on the page's last
// character would be found again and use up an iteration. On a page collected already nothing
// has moved the insertion point off the revision.
void GoOnAfterRevisionInPageMode(RunState& s, bool page_collected_now) {
  if (!page_collected_now || Test([&] { return s.refwa.Selection().Start() < s.revEnd; })) GoOnAfterRevision(s);
}

// Page mode: the page of the revision, once.
void CollectPage(RunState& s) {
  Do([&] { s.pageNow = selection::CurrentPageNumber(s.refwa); });
  const bool new_page = s.pageNow > s.lastPage;
  if (new_page) {
    Do([&] { selection::SelectPage(s.refwa, s.refd, s.workName, s.pageNow, s.nPages); });
    if (Test([&] { return s.refwa.Selection().Start() != s.refwa.Selection().End(); }))
      AppendElement(s);
    Do([&] { s.refwa.Selection().Collapse(host::wdCollapseEnd); });
    s.pagesCollected.push_back(s.pageNow);
  }
  GoOnAfterRevisionInPageMode(s, new_page);
  s.lastPage = s.pageNow;
}

// Several per element: the rule of counts alone (append once nInElement reaches nPending) loses
// an element whose revisions it never sees whole, since nPending starts again in each paragraph:
// three lines across a paragraph end, a table row, a revision running into the next element.
// Its notes would stand without its text. So the element noted but not appended is kept as
// pending; a revision beyond it means it is complete, and it is appended first, the selection
// put back as it was.
void AppendPendingElementBehind(RunState& s) {
  if (!s.pending || !(s.revStart >= s.pendEnd || s.revEnd <= s.pendStart)) return;
  std::int32_t selStart = s.revStart;
  std::int32_t selEnd = s.revEnd;
  Do([&] { selStart = s.refwa.Selection().Start(); });
  Do([&] { selEnd = s.refwa.Selection().End(); });
  AppendSpan(s, s.pendStart, s.pendEnd);
  Do([&] { s.refwa.Selection().SetStart(selStart); });
  Do([&] { s.refwa.Selection().SetEnd(selEnd); });
  s.pending = false;
  s.nPending = 0;
}

// The first revision handled after the leading space starts one lower, towards the space. Only
// where the revision stands right after the space: elsewhere the position below belongs to other
// text (and an end one lower would cut off the revision's last character), so the bounds stay
// the revision's own.
void StartAtLeadingSpace(RunState& s) {
  if (s.elemStart - 1 == s.spacePos) s.elemStart = s.elemStart - 1;
}

// Several per element: the element is appended once, after the note of its last revision;
// until then it is pending (a pending element and the widened selection are one piece).
void AppendSeveralPerElement(RunState& s, bool noted) {
  std::int32_t curStart = s.elemStart;
  std::int32_t curEnd = s.elemEnd;
  Do([&] { curStart = s.refwa.Selection().Start(); });
  Do([&] { curEnd = s.refwa.Selection().End(); });
  if (s.pending) {
    curStart = std::min(curStart, s.pendStart);
    curEnd = std::max(curEnd, s.pendEnd);
  }
  if (s.nInElement == s.nPending) {
    if (s.pending) AppendSpan(s, curStart, curEnd);
    else AppendElement(s);
    s.nPending = 0;
    s.pending = false;
  } else if (noted) {
    s.pending = true;
    s.pendStart = curStart;
    s.pendEnd = curEnd;
  }
}

// Element mode: the note, the element around the revision, and the copy rule.
void CollectElement(RunState& s) {
  const bool several = s.Options().SeveralPerElement();
  if (several) AppendPendingElementBehind(s);
  Do([&] { s.nParas = s.refd(s.workName).Range({.Start = 0, .End = s.refwa.Selection().End()}).Paragraphs().Count(); });
  s.nFound = s.nFound + 1;
  if (s.nParas > s.nParasPrev && s.nParasPrev != 0) s.nPending = 0;
  if (Test([&] { return RevIsInsertionOrDeletion(s); })) s.nPending = s.nPending + 1;
  Do([&] { s.refwa.Selection().SetEnd(s.adjEnd); });
  Do([&] { s.elemStart = s.refwa.Selection().Start(); });
  Do([&] { s.elemEnd = s.refwa.Selection().End(); });
  if (s.spaceAdded && s.nFound == 1) StartAtLeadingSpace(s);
  const bool noted = Test([&] { return RevIsInsertionOrDeletion(s); });
  if (noted) Do([&] { result::AppendRevisionNote(s.Refs(), s.rev); });
  Do([&] { selection::ExtendToElement(s.refwa, s.Options(), s.elemStart, s.elemEnd); });
  Do([&] { s.nInElement = selection::CountRevisionsInSelection(s.refwa, s.searchRange, s.filter); });
  if (!several) {
    if (Test([&] { return RevIsInsertionOrDeletion(s); })) AppendElement(s);
  } else {
    AppendSeveralPerElement(s, noted);
  }
  GoOnAfterRevision(s);
  Do([&] {
    s.nParasPrev = s.refd(s.workName).Range({.Start = 0, .End = s.refwa.Selection().End()}).Paragraphs().Count();
  });
}

}  // namespace

void RevisionWalk(RunState& s) {
  std::vector<host::Revision> listed;
  Do([&] { listed = s.searchRange.Revisions().Enumerate(); });
  const auto total = static_cast<std::int32_t>(listed.size());
  std::int32_t iteration = 0;
  for (host::Revision& enumerated : listed) {
    s.toolkit.Progress("Revision", ++iteration, total);
    // Taken out of the list: what the walk collects grows into the room the listed revisions
    // leave, one for every revision of the range.
    s.rev = std::move(enumerated);
    Do([&] { s.rev = s.refwa.Selection().NextRevision(false); });
    if (s.rev.IsNothing()) continue;
    Do([&] { s.revEnd = s.rev.Range().End(); });
    if (!InSearchRange(s)) continue;
    // A revision the filter leaves out is passed over as if it were not there.
    if (!s.filter.Empty() && !Test([&] { return s.filter.Keeps(s.rev); })) {
      GoOnAfterRevision(s);
      continue;
    }
    TrimBoundaries(s);
    if (s.Options().Pages()) {
      CollectPage(s);
      continue;
    }
    CollectElement(s);
  }
  // The walk ended with an element pending (see AppendPendingElementBehind).
  if (s.pending) AppendSpan(s, s.pendStart, s.pendEnd);
}

}  // namespace run
