// Working copy and search scope: the options dialog, the sweep of leftover entries, the working
// copy, the range the walk searches, the insertion point at its start and the heading.

#include <string>
#include <vector>

#include "result/result.h"
#include "run/run_state.h"
#include "run/skip.h"

namespace run {

namespace {

using accumulator::AccumulatorEntry;
using accumulator::ScratchEntry;

// Shows the dialog, without "Search from the beginning" when the selection starts at 0. False
// when the user ended the program in it (Cancel or the close box).
bool ShowOptionsDialog(RunState& s) {
  if (s.startPos == 0) {
    s.forms.frmRevChoice().chkStartofDocument.SetValue(false);
    s.forms.frmRevChoice().chkStartofDocument.SetVisible(false);
    s.forms.frmRevChoice().lblStart.SetVisible(false);
  }
  try {
    Do([&] { s.forms.ShowRevChoice(); });
  } catch (const ui::EndProgram&) {
    return false;
  }
  // Cancel ends the program even when its own call to the word processor failed.
  return !s.forms.frmRevChoice().EndRequested();
}

// Deletes the accumulator and scratch entries an interrupted run left in the Normal template.
void RemoveLeftoverEntries(RunState& s) {
  std::vector<host::AutoTextEntry> entries;
  Do([&] { entries = s.refa.Enumerate(); });
  for (const host::AutoTextEntry& entry : entries) {
    // The name is read once: an entry whose name cannot be read is never taken for ours.
    std::string name;
    Do([&] { name = entry.Name(); });
    if (name == AccumulatorEntry || name == ScratchEntry) Do([&] { entry.Delete(); });
  }
}

// Without a working copy the source is still the active document: the run would write into
// it, so it ends instead, leaving the source as it was.
bool StillOnSource(RunState& s) {
  bool still_on_source = false;
  Do([&] { still_on_source = s.refwa.ActiveDocument().FullName() == s.srcFullName; });
  return still_on_source;
}

// The whole text, from the insertion point to the end, or the user's selection (the whole
// text when the selection holds no revisions).
void ChooseSearchRange(RunState& s) {
  if (s.Options().SearchFromBeginning()) {
    Do([&] { s.refwa.Selection().HomeKey({.Unit = host::wdStory}); });
    Do([&] { s.searchRange = s.refd(s.workName).Range({.Start = 0, .End = s.refd(s.workName).Content().End()}); });
  } else if (s.startPos == s.endPos) {
    Do([&] {
      s.searchRange = s.refd(s.workName).Range({.Start = s.startPos, .End = s.refd(s.workName).Content().End()});
    });
  } else {
    Do([&] { s.searchRange = s.refd(s.workName).Range({.Start = s.startPos, .End = s.endPos}); });
    if (Test([&] { return s.searchRange.Revisions().Count() == 0; }))
      Do([&] { s.searchRange = s.refd(s.workName).Range({.Start = 0, .End = s.refd(s.workName).Content().End()}); });
  }
}

// The search range holds no revisions: asks whether to search the part before the user's
// insertion point or selection. False on No.
bool SearchTheRest(RunState& s) {
  const std::string prompt =
      std::string("There are no changes/revisions ") + "in selected area of the document.  " +
      "Would you like to search for revisions " +
      "in the remaining (i.e. unselected) portion of the document (they are definetely there !) ?";
  const std::int32_t answer =
      s.toolkit.MsgBox(prompt, ui::vbYesNo, "You should not have selected this portion of the document ...");
  if (answer != ui::vbYes) return false;
  Do([&] { s.searchRange = s.refd(s.workName).Range({.Start = 0, .End = s.startPos}); });
  return true;
}

// The insertion point at the start of the search range; a space before it when the user's
// selection in the source lay on revisions.
void PlaceInsertionPoint(RunState& s) {
  Do([&] { s.refwa.Selection().SetStart(s.searchRange.Start()); });
  Do([&] { s.refwa.Selection().SetEnd(s.refwa.Selection().Start()); });
  if (Test([&] { return s.refrev.Count() != 0; })) {
    Do([&] { s.refwa.Selection().InsertBefore(" "); });
    Do([&] { s.refwa.Selection().Collapse(host::wdCollapseStart); });
    s.spaceAdded = true;
    Do([&] { s.spacePos = s.refwa.Selection().Start(); });
  }
}

}  // namespace

bool WorkingCopyAndSearchScope(RunState& s) {
  if (!ShowOptionsDialog(s)) return s.End(Ending::Cancelled);
  RemoveLeftoverEntries(s);
  Do([&] { result::ApplyRevisionViewSettings(s.refwa); });
  Do([&] { accumulator::CreateWorkingCopy(s.Refs()); });
  if (StillOnSource(s)) {
    s.outcome.ending = Ending::NoWorkingCopy;  // known before the application is shown again
    Do([&] { s.refwa.SetVisible(true); });
    s.ShowMessage(kNoWorkingCopyMessage);
    return false;
  }
  Do([&] { s.workName = s.refwa.ActiveDocument().Name(); });
  Do([&] { s.nPages = s.refwa.Selection().Information(host::wdNumberOfPagesInDocument); });
  ChooseSearchRange(s);
  if (Test([&] { return s.searchRange.Revisions().Count() == 0 && !StoriesHoldRevisions(s, s.refd(s.workName), true); }) &&
      !SearchTheRest(s)) {
    s.outcome.ending = Ending::AnsweredNo;
    Do([&] { s.refwa.SetVisible(true); });
    return false;
  }
  PlaceInsertionPoint(s);
  Do([&] { result::StartSummary(s.Refs(), s.srcFullName, s.clock); });
  return true;
}

}  // namespace run
