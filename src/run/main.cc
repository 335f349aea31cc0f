#include "run/main.h"

#include <string>
#include <vector>

#include "accumulator/accumulator.h"
#include "result/result.h"
#include "run/selection_queries.h"
#include "run/skip.h"
#include "selection/selection.h"

namespace run {

namespace {

using accumulator::AccumulatorEntry;
using accumulator::ScratchEntry;

bool InsertionOrDeletion(const host::Revision& rev) {
  const std::int32_t type = rev.Type();
  return type == host::wdRevisionInsert || type == host::wdRevisionDelete;
}

}  // namespace

Outcome Main(host::ObjectTable& objects, ui::Toolkit& toolkit, ui::Clock& clock) {
  // Module references and strings.
  host::Application refwa;
  host::Documents refd;
  host::AutoTextEntries refa;
  host::Revisions refrev;
  std::string srcFullName;
  std::string workName;
  std::int32_t startPos = 0;
  std::int32_t endPos = 0;

  ui::Forms forms(toolkit, clock);
  auto show_message = [&](const std::string& text) {
    forms.frmText().txtText.SetText(text);
    forms.ShowText();
  };

  // --- Start-up and preconditions ---------------------------------------------------------

  std::int32_t attach_error = 0;
  if (auto failed = Do([&] { refwa = objects.GetObject("Word.Application"); })) attach_error = failed->Number();
  if (attach_error != 0) {
    show_message(std::string("This program can be run from LibreOffice Writer only !!!") + " " + "(" + "Error # " +
                 std::to_string(attach_error) + ")");
    attach_error = 0;
    return Outcome::NoResult;
  }
  forms.SetApplication(refwa);

  Do([&] { refd = refwa.Documents(); });
  Do([&] { refa = refwa.NormalTemplate().AutoTextEntries(); });
  const accumulator::Refs refs{refwa, refd, refa};

  if (Test([&] { return refd.Count() == 0; })) {
    show_message(kNoDocumentMessage);
    return Outcome::NoResult;
  }
  Do([&] { refrev = refwa.Selection().Range().Revisions(); });
  Do([&] { srcFullName = refwa.ActiveDocument().FullName(); });
  if (Test([&] { return refd(srcFullName).Range().Revisions().Count() == 0; })) {
    show_message(kNoRevisionMessage);
    return Outcome::NoResult;
  }
  Do([&] { startPos = refwa.Selection().Start(); });
  Do([&] { endPos = refwa.Selection().End(); });

  // --- Working copy and search scope ------------------------------------------------------

  host::Range searchRange;
  bool spaceAdded = false;
  std::int32_t spacePos = -1;
  std::int32_t nPages = 0;

  if (startPos == 0) {
    forms.frmRevChoice().chkStartofDocument.SetValue(false);
    forms.frmRevChoice().chkStartofDocument.SetVisible(false);
    forms.frmRevChoice().lblStart.SetVisible(false);
  }
  Do([&] { forms.ShowRevChoice(); });
  // Cancel ends the program even when its own call to the word processor failed.
  if (forms.frmRevChoice().EndRequested()) throw ui::EndProgram();
  const ui::RevisionOptions options(forms.frmRevChoice());

  std::vector<host::AutoTextEntry> entries;
  Do([&] { entries = refa.Enumerate(); });
  for (const host::AutoTextEntry& entry : entries) {
    // The name is read once: an entry whose name cannot be read is never taken for ours.
    std::string name;
    Do([&] { name = entry.Name(); });
    if (name == AccumulatorEntry || name == ScratchEntry) Do([&] { entry.Delete(); });
  }
  Do([&] { result::ApplyRevisionViewSettings(refwa); });
  Do([&] { accumulator::CreateWorkingCopy(refs); });
  // Without a working copy the source is still the active document: the run would write into
  // it, so it ends here, leaving the source as it was.
  bool still_on_source = false;
  Do([&] { still_on_source = refwa.ActiveDocument().FullName() == srcFullName; });
  if (still_on_source) {
    Do([&] { refwa.SetVisible(true); });
    show_message(kNoWorkingCopyMessage);
    return Outcome::NoResult;
  }
  Do([&] { workName = refwa.ActiveDocument().Name(); });
  Do([&] { nPages = refwa.Selection().Information(host::wdNumberOfPagesInDocument); });

  if (options.SearchFromBeginning()) {
    Do([&] { refwa.Selection().HomeKey({.Unit = host::wdStory}); });
    Do([&] { searchRange = refd(workName).Range({.Start = 0, .End = refd(workName).Content().End()}); });
  } else if (startPos == endPos) {
    Do([&] { searchRange = refd(workName).Range({.Start = startPos, .End = refd(workName).Content().End()}); });
  } else {
    Do([&] { searchRange = refd(workName).Range({.Start = startPos, .End = endPos}); });
    if (Test([&] { return searchRange.Revisions().Count() == 0; }))
      Do([&] { searchRange = refd(workName).Range({.Start = 0, .End = refd(workName).Content().End()}); });
  }
  if (Test([&] { return searchRange.Revisions().Count() == 0; })) {
    const std::string prompt =
        std::string("There are no changes/revisions ") + "in selected area of the document.  " +
        "Would you like to search for revisions " +
        "in the remaining (i.e. unselected) portion of the document (they are definetely there !) ?";
    const std::int32_t answer =
        toolkit.MsgBox(prompt, ui::vbYesNo, "You should not have selected this portion of the document ...");
    if (answer == ui::vbYes) {
      Do([&] { searchRange = refd(workName).Range({.Start = 0, .End = startPos}); });
    } else {
      Do([&] { refwa.SetVisible(true); });
      return Outcome::NoResult;
    }
  }
  Do([&] { refwa.Selection().SetStart(searchRange.Start()); });
  Do([&] { refwa.Selection().SetEnd(refwa.Selection().Start()); });
  if (Test([&] { return refrev.Count() != 0; })) {
    Do([&] { refwa.Selection().InsertBefore(" "); });
    Do([&] { refwa.Selection().Collapse(host::wdCollapseStart); });
    spaceAdded = true;
    Do([&] { spacePos = refwa.Selection().Start(); });
  }
  Do([&] { result::StartSummary(refs, srcFullName, clock); });

  // --- Revision walk ----------------------------------------------------------------------

  host::Revision rev;
  std::int32_t revStart = 0;
  std::int32_t revEnd = 0;
  std::int32_t adjEnd = 0;
  std::int32_t elemStart = 0;
  std::int32_t elemEnd = 0;
  std::int32_t nFound = 0;
  std::int32_t nPending = 0;
  std::int32_t nParas = 0;
  std::int32_t nParasPrev = 0;
  std::int32_t nInElement = 0;
  std::int32_t pageNow = 0;
  std::int32_t lastPage = 0;
  // The element noted but not yet appended (several revisions into one element).
  bool pending = false;
  std::int32_t pendStart = 0;
  std::int32_t pendEnd = 0;

  // Appends [a, b) of the working copy; the selection is left on it.
  auto append_span = [&](std::int32_t a, std::int32_t b) {
    Do([&] { refwa.Selection().SetStart(a); });
    Do([&] { refwa.Selection().SetEnd(b); });
    Do([&] { accumulator::AppendSelectionToAccumulator(refs); });
  };

  std::vector<host::Revision> listed;
  Do([&] { listed = searchRange.Revisions().Enumerate(); });
  for (const host::Revision& enumerated : listed) {
    rev = enumerated;
    Do([&] { rev = refwa.Selection().NextRevision(false); });
    if (rev.IsNothing()) continue;
    Do([&] { revEnd = rev.Range().End(); });
    Do([&] { revStart = rev.Range().Start(); });
    // The walk stays in the search range: a revision found beyond it is not this run's.
    if (Test([&] { return revStart >= searchRange.End(); })) continue;

    if (Test([&] {
          const std::string text = refd(workName).Range({.Start = rev.Range().Start(), .End = rev.Range().End()}).Text();
          return text.find('\r') != std::string::npos;
        }))
      Do([&] { selection::TrimParagraphMarks(refwa); });
    Do([&] { adjEnd = refwa.Selection().End(); });
    if (Test([&] { return refwa.Selection().Information(host::wdWithInTable) != host::False; }))
      Do([&] { selection::TrimRowMarkers(refwa); });

    if (options.Pages()) {
      Do([&] { pageNow = CurrentPageNumber(refwa); });
      if (pageNow > lastPage) {
        Do([&] { selection::SelectPage(refwa, refd, workName, pageNow, nPages); });
        if (Test([&] { return refwa.Selection().Start() != refwa.Selection().End(); }))
          Do([&] { accumulator::AppendSelectionToAccumulator(refs); });
        Do([&] { refwa.Selection().Collapse(host::wdCollapseEnd); });
        // The page selection stops one before the next page: a revision on the page's last
        // character would be found again and use up an iteration. Go on after it.
        if (Test([&] { return refwa.Selection().Start() < revEnd; })) {
          Do([&] { refwa.Selection().SetStart(revEnd); });
          Do([&] { refwa.Selection().SetEnd(refwa.Selection().Start()); });
        }
      } else {
        // A page collected already: go on after the revision, or it is found again.
        Do([&] { refwa.Selection().SetStart(revEnd); });
        Do([&] { refwa.Selection().SetEnd(refwa.Selection().Start()); });
      }
      lastPage = pageNow;
      continue;
    }

    const bool several = options.SeveralPerElement();
    // A revision beyond the element still pending: that element is complete, append it first.
    if (several && pending && (revStart >= pendEnd || revEnd <= pendStart)) {
      std::int32_t selStart = revStart;
      std::int32_t selEnd = revEnd;
      Do([&] { selStart = refwa.Selection().Start(); });
      Do([&] { selEnd = refwa.Selection().End(); });
      append_span(pendStart, pendEnd);
      Do([&] { refwa.Selection().SetStart(selStart); });
      Do([&] { refwa.Selection().SetEnd(selEnd); });
      pending = false;
      nPending = 0;
    }

    Do([&] { nParas = refd(workName).Range({.Start = 0, .End = refwa.Selection().End()}).Paragraphs().Count(); });
    nFound = nFound + 1;
    if (nParas > nParasPrev && nParasPrev != 0) nPending = 0;
    if (Test([&] { return InsertionOrDeletion(rev); })) nPending = nPending + 1;
    Do([&] { refwa.Selection().SetEnd(adjEnd); });
    Do([&] { elemStart = refwa.Selection().Start(); });
    Do([&] { elemEnd = refwa.Selection().End(); });
    if (spaceAdded && nFound == 1) {
      // One lower, towards the added space. Only where the revision stands right after it:
      // elsewhere the position below belongs to other text (and an end one lower cuts off the
      // revision's last character), so the bounds stay the revision's own.
      if (elemStart - 1 == spacePos) elemStart = elemStart - 1;
    }
    const bool noted = Test([&] { return InsertionOrDeletion(rev); });
    if (noted) Do([&] { result::AppendRevisionNote(refs, rev); });
    Do([&] { selection::ExtendToElement(refwa, options, elemStart, elemEnd); });
    Do([&] { nInElement = CountRevisionsInSelection(refwa, searchRange); });

    if (!several) {
      if (Test([&] { return InsertionOrDeletion(rev); }))
        Do([&] { accumulator::AppendSelectionToAccumulator(refs); });
    } else {
      std::int32_t curStart = elemStart;
      std::int32_t curEnd = elemEnd;
      Do([&] { curStart = refwa.Selection().Start(); });
      Do([&] { curEnd = refwa.Selection().End(); });
      if (pending) {
        // Still inside the pending element: this element and that one are one piece.
        curStart = std::min(curStart, pendStart);
        curEnd = std::max(curEnd, pendEnd);
      }
      if (nInElement == nPending) {
        if (pending) append_span(curStart, curEnd);
        else Do([&] { accumulator::AppendSelectionToAccumulator(refs); });
        nPending = 0;
        pending = false;
      } else if (noted) {
        pending = true;
        pendStart = curStart;
        pendEnd = curEnd;
      }
    }
    Do([&] { refwa.Selection().SetStart(revEnd); });
    Do([&] { refwa.Selection().SetEnd(refwa.Selection().Start()); });
    Do([&] { nParasPrev = refd(workName).Range({.Start = 0, .End = refwa.Selection().End()}).Paragraphs().Count(); });
  }
  // The walk ended with an element noted but not appended.
  if (pending) append_span(pendStart, pendEnd);

  // --- Result assembly and shutdown -------------------------------------------------------

  Do([&] { refd(workName).Content().Delete(); });
  Do([&] { refwa.ActiveWindow().SetWindowState(host::wdWindowStateMaximize); });
  Do([&] { refa(AccumulatorEntry).Insert({.Where = refwa.Selection().Range(), .RichText = true}); });
  Do([&] { refa(AccumulatorEntry).Delete(); });
  Do([&] { refwa.Selection().Collapse(); });
  std::string print_failure;
  bool print_failed = false;
  if (options.PrintAfterCreating()) {
    if (auto failed = Do([&] { refd(workName).PrintOut(); })) {
      print_failed = true;
      print_failure = failed->Description();
    }
  }
  Do([&] { refwa.SetVisible(true); });
  // A print that did not happen is said so, never passed over.
  if (print_failed) show_message(kPrintFailedNotice + print_failure);
  if (options.Pages())
    show_message("Done !!!");
  else
    show_message(std::to_string(nFound) + " Revisions found");
  Do([&] { refwa.SetScreenUpdating(true); });
  Do([&] { refwa.ScreenRefresh(); });
  forms.UnloadRevChoice();
  forms.UnloadText();
  refwa = host::Application();
  refd = host::Documents();
  refa = host::AutoTextEntries();
  refrev = host::Revisions();
  return Outcome::ResultMade;
}

}  // namespace run
