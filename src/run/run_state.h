#pragma once
// What the four stretches of Main share, and the stretches themselves: start-up and
// preconditions, working copy and search scope, the revision walk, result assembly and shutdown.
// Each stretch runs its statements through Do and Test (run/skip.h).

#include <cstdint>
#include <string>
#include <vector>

#include "accumulator/accumulator.h"
#include "host/host.h"
#include "run/main.h"
#include "selection/revision_filter.h"
#include "ui/clock.h"
#include "ui/frm_rev_choice.h"
#include "ui/toolkit.h"

namespace run {

// Counters, page numbers and paragraph counts are 32-bit, like positions, on purpose: 16-bit
// ones would stop at 32767, and a long document has more paragraphs than that.
struct RunState {
  RunState(ui::Toolkit& toolkit, ui::Clock& clock, Outcome& outcome, const selection::RevisionFilter& filter,
           bool show_comments)
      : forms(toolkit, clock), toolkit(toolkit), clock(clock), outcome(outcome), filter(filter),
        showComments(show_comments) {}

  // The user interface of the run, and how it ends.
  ui::Forms forms;
  ui::Toolkit& toolkit;
  ui::Clock& clock;
  Outcome& outcome;
  // The revisions the walk handles; the others it passes over, uncounted.
  const selection::RevisionFilter& filter;
  // Each appended element is followed by the comments anchored in it, each comment once.
  const bool showComments;
  std::vector<std::int32_t> commentsShown;

  // Module references and strings.
  host::Application refwa;
  host::Documents refd;
  host::AutoTextEntries refa;
  host::Revisions refrev;
  std::string srcFullName;
  std::string workName;

  // The source's selection at start-up.
  std::int32_t startPos = 0;
  std::int32_t endPos = 0;

  // Working copy and search scope.
  std::int32_t nPages = 0;
  host::Range searchRange;
  bool spaceAdded = false;
  std::int32_t spacePos = -1;  // where the leading space went

  // The revision walk.
  host::Revision rev;             // the revision handled in this iteration
  std::int32_t revStart = 0;      // its range's start and end, read as the iteration begins
  std::int32_t revEnd = 0;
  std::int32_t adjEnd = 0;        // the selection's end after the paragraph-mark adjustment
  std::int32_t elemStart = 0;     // the bounds handed to ExtendToElement
  std::int32_t elemEnd = 0;
  std::int32_t nFound = 0;        // revisions handled in element mode: the final message shows it
  std::int32_t nPending = 0;      // insertions and deletions towards the element not yet appended
  std::int32_t nParas = 0;        // paragraphs from the start to the selection's end, at this revision
  std::int32_t nParasPrev = 0;    // the same after the previous revision
  std::int32_t nInElement = 0;    // insertions and deletions wholly inside the widened selection
  std::int32_t pageNow = 0;       // page mode: the page the revision starts on
  std::int32_t lastPage = 0;      // page mode: the page handled last
  std::vector<std::int32_t> pagesCollected;  // page mode: the pages appended
  // Several per element: the element noted but not yet appended, [pendStart, pendEnd).
  bool pending = false;
  std::int32_t pendStart = 0;
  std::int32_t pendEnd = 0;

  accumulator::Refs Refs() const { return {refwa, refd, refa}; }
  // The user's choices, read from the hidden options dialog (loaded until result assembly).
  ui::RevisionOptions Options() { return ui::RevisionOptions(forms.frmRevChoice()); }
  // Shows `text` in the message window and waits until it has closed.
  void ShowMessage(const std::string& text) {
    forms.frmText().txtText.SetText(text);
    forms.ShowText();
  }
  // Ends the run with `ending`; false, for the stretch to return.
  bool End(Ending ending) {
    outcome.ending = ending;
    return false;
  }
};

// Attaches, takes the module references and checks that a document with revisions is open;
// records the source's selection. False when the run has ended.
bool StartUp(RunState& s, host::ObjectTable& objects);

// Shows the options dialog, makes the working copy, chooses the search range, puts the
// insertion point at its start and seeds the accumulator with the heading. False when the run
// has ended.
bool WorkingCopyAndSearchScope(RunState& s);

// Visits the revisions of the search range, appending notes and elements (or pages).
void RevisionWalk(RunState& s);

// Appends `element` (a range of any story; the selection when Nothing) to the accumulator, and
// then, when asked for, the comments anchored in it that no earlier element showed.
void AppendElement(RunState& s, const host::Range& element = {});

// After the main text's revisions, those of the other stories (notes, headers, footers) whose
// page lies in the search range.
void StoryWalk(RunState& s);
// Whether the stories of `doc` other than the main text hold revisions (with `scoped`, in
// stories whose page lies in the search range).
bool StoriesHoldRevisions(RunState& s, const host::Document& doc, bool scoped);

// Turns the working copy into the result, prints it on request, shows it and the final message.
void ResultAssembly(RunState& s);

}  // namespace run
