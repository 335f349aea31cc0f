#pragma once
// The run: attach to the running word processor, check the preconditions, ask for the options,
// walk the revisions of a working copy and assemble the result document from them.

#include <string>

#include "host/host.h"
#include "ui/clock.h"
#include "ui/toolkit.h"

namespace run {

// How a run ended.
enum class Ending {
  Running,          // not ended yet: what a hook called during the run sees before the end is known
  ResultMade,       // the result document was assembled and shown
  NoWordProcessor,  // no running word processor to attach to
  NoDocument,       // no document is open
  NoRevisions,      // the active document holds no revisions
  Cancelled,        // Cancel or the close box in the options dialog
  NoWorkingCopy,    // the working copy could not be made; the source was left as it was
  AnsweredNo,       // No to searching the rest of the document; the working copy stays open
};

struct Outcome {
  Ending ending = Ending::Running;
  // Create and printout, and the print failed (the user was told why: print_failure).
  bool print_failed = false;
  std::string print_failure;

  bool ResultMade() const { return ending == Ending::ResultMade; }
};

// One run. `objects` is where the running word processor is looked up, `toolkit` shows the
// forms and the question, `clock` gives the date of the heading and the message window's time.
// No host::Error leaves Main, and Cancel in the dialog ends the run with Ending::Cancelled.
Outcome Main(host::ObjectTable& objects, ui::Toolkit& toolkit, ui::Clock& clock);

// The same, with `outcome` set as soon as the ending is known: always before the run makes the
// application visible again, so that a hook on the application's Visible (where the embedded
// host saves the result) can tell a result from a run that stopped early.
void Main(host::ObjectTable& objects, ui::Toolkit& toolkit, ui::Clock& clock, Outcome& outcome);

// Texts the run shows.
inline constexpr const char* kNoDocumentMessage =
    "There are no opened documents !!!\r\rPlease open the document containing the changes/revisions and try again.";
inline constexpr const char* kNoRevisionMessage =
    "There are no changes/revisions in this document !!!\r\rPlease open the document containing the "
    "changes/revisions and try again.";
inline constexpr const char* kNoWorkingCopyMessage =
    "The new document could not be made. The original document is unchanged.";
inline constexpr const char* kPrintFailedNotice = "The document could not be printed: ";
// The final message: page mode's, and the end of element mode's (after the number).
inline constexpr const char* kDoneMessage = "Done !!!";
inline constexpr const char* kRevisionsFoundSuffix = " Revisions found";

}  // namespace run
