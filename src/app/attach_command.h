#pragma once
// `mirabend` without FILE: the run on the document open in the user's running LibreOffice
// Writer, reached on a private pipe.

#include <iosfwd>
#include <string>

#include "app/run_command.h"

namespace app {

// Attaches to the LibreOffice listening on `pipe`. Nothing there: the attach message. No
// Writer document active: the no-document message. Otherwise the document is exported as a
// .docx snapshot into a private temporary folder, with the view's insertion point and
// selection; the ordinary run works on the snapshot while the document's window is hidden; the
// result is loaded into LibreOffice as a new untitled document and the window shown again.
// The office going away during the run is reported on `err` and gives kExitBadInput.
// The connection to the office is left for the process's end to close (main ends right after).
int RunAttached(RunRequest request, const std::string& pipe, int& argc, char** argv, std::ostream& out,
                std::ostream& err);

}  // namespace app
