#pragma once
// The run: attach to the running word processor, check the preconditions, ask for the options,
// walk the revisions of a working copy and assemble the result document from them.

#include "host/host.h"
#include "ui/clock.h"
#include "ui/toolkit.h"

namespace run {

enum class Outcome {
  ResultMade,  // the result document was assembled and shown
  NoResult,    // the run ended before: no word processor, no document, no revisions, No
};

// One run. `objects` is where the running word processor is looked up, `toolkit` shows the
// forms and the question, `clock` gives the date of the heading and the message window's time.
// Cancel in the dialog ends the program with ui::EndProgram, which only the caller catches;
// no host::Error leaves Main.
Outcome Main(host::ObjectTable& objects, ui::Toolkit& toolkit, ui::Clock& clock);

// Texts the run shows.
inline constexpr const char* kNoDocumentMessage =
    "There are no opened documents !!!\r\rPlease open the document containing the changes/revisions and try again.";
inline constexpr const char* kNoRevisionMessage =
    "There are no changes/revisions in this document !!!\r\rPlease open the document containing the "
    "changes/revisions and try again.";
inline constexpr const char* kNoWorkingCopyMessage =
    "The new document could not be made. The original document is unchanged.";
inline constexpr const char* kPrintFailedNotice = "The document could not be printed: ";

}  // namespace run
