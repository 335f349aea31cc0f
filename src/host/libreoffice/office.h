#pragma once
// The user's running LibreOffice, reached over UNO on a named pipe: its active Writer document
// exported as a .docx snapshot, its frame hidden and shown, and a result loaded back as a new
// untitled document. No UNO type shows through this header.
//
// Every call that talks to the office throws OfficeGone when the office went away (killed,
// closed, the connection broken), so that a caller never hangs on a dead peer.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "host/libreoffice/text_place.h"

namespace host::libreoffice {

// The pipe on which our extension makes LibreOffice listen: "mirabend". The office's pipes are
// sockets named for their user (/tmp/OSL_PIPE_UID_NAME) that only that user may connect to;
// no network port is opened.
inline std::string DefaultPipeName() { return "mirabend"; }

// The office went away, or answered with a runtime failure, in the middle of a call.
class OfficeGone : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The office refused to export the document (the message says why); nothing was changed.
class ExportFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The active Writer document, written out.
struct Snapshot {
  std::string path;       // the .docx the office wrote
  std::string full_name;  // the document's own path, or its title ("Untitled 1") when it has none
  TextPlace start, end;   // the view's selection (equal for an insertion point)
  double export_seconds = 0;  // how long the office's export took
};

// The connection to the office. The program reaches it through the module that holds the UNO
// libraries (module.h), so the calls are virtual.
class Office {
 public:
  virtual ~Office() = default;

  // Connects to the office listening on `pipe`; nullptr when nothing answers there (an
  // immediate failure, not a wait) or no office is installed. Throws OfficeGone when the
  // office answers but the connection breaks. Defined where the UNO libraries are linked.
  static std::unique_ptr<Office> Attach(const std::string& pipe);

  // Exports the current component of the office, when it is a Writer document, to
  // `dir`/NAME.docx with storeToURL (the document keeps its location, its modified flag and its
  // undo stack), with the view's insertion point and selection. nullopt when the current
  // component is not a Writer document (the Start Center, a spreadsheet) or there is none.
  // Throws ExportFailed, OfficeGone.
  virtual std::optional<Snapshot> ExportActive(const std::string& dir) = 0;

  // Hides or shows the window of the exported document's frame; hiding it also makes ready what
  // OpenResult needs of the office (the run calls the two one after the other, never at once).
  // Throws OfficeGone.
  virtual void SetSourceVisible(bool visible) = 0;

  // Loads the .docx `path` as a new untitled, unmodified document in a frame of its own and
  // makes it the active one; how long the office's loading took. Throws OfficeGone,
  // ExportFailed (the office could not load it).
  virtual double OpenResult(const std::string& path) = 0;
};

}  // namespace host::libreoffice
