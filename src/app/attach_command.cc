#include "app/attach_command.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <utility>

#include "app/message.h"
#include "engine/layout/fonts.h"
#include "engine/ooxml/docx_reader.h"
#include "host/libreoffice/module.h"
#include "host/libreoffice/office.h"
#include "host/libreoffice/position.h"

namespace app {

namespace fs = std::filesystem;
namespace lo = host::libreoffice;

namespace {

// A folder only this user can enter (mode 0700), removed with what it holds.
class PrivateFolder {
 public:
  PrivateFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/mirabend-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    else error_ = pattern + ": " + std::strerror(errno);
  }
  ~PrivateFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

 private:
  std::string path_, error_;
};

// Reads the exported snapshot for the run and sets the run's cursor or selection to the view's, as
// positions of it; false (with the message written) when the export cannot be read.
bool SelectionFromSnapshot(const lo::Snapshot& snapshot, RunRequest& request, std::ostream& err) {
  request.read = std::make_shared<engine::ooxml::ReadResult>(engine::ooxml::ReadDocx(snapshot.path));
  const engine::ooxml::ReadResult& read = *request.read;
  if (!read.ok()) {
    err << "mirabend: " << snapshot.full_name << ": LibreOffice's .docx export could not be read: "
        << (read.error ? read.error->ToString() : snapshot.path) << '\n';
    return false;
  }
  auto start = lo::EnginePosition(*read.document, snapshot.start);
  auto end = lo::EnginePosition(*read.document, snapshot.end);
  if (end < start) std::swap(start, end);
  request.at.reset();
  request.select.reset();
  if (start == end) request.at = start;
  else request.select = std::make_pair(start, end);
  return true;
}

// The source's window in the attached office through the run: hidden while the run works, shown
// again with the result opened beside it, and shown at the end whatever happened. Hiding or
// showing a window costs the office a few milliseconds of layout, so each is asked on a thread of
// its own while the run goes on (the hiding while the run works, the showing while the result
// is written), one after the other; the result is opened once the showing is done. Once the
// office cannot be reached it is left alone and `lost` says why.
class SourceWindow {
 public:
  SourceWindow(lo::Office& office, std::ostream& err) : office_(office), err_(err) {}
  ~SourceWindow() { Settle(); }
  SourceWindow(const SourceWindow&) = delete;
  SourceWindow& operator=(const SourceWindow&) = delete;

  void Hide() { Ask(false); }
  // The run is about to write the result and show it.
  void Showing() { Ask(true); }

  void Show(const std::string& result) {
    if (shown_) return;
    shown_ = true;
    if (asked_ != true) Ask(true);
    Settle();
    if (lost || result.empty()) return;
    try {
      load_seconds = office_.OpenResult(result);
    } catch (const lo::OfficeGone& e) {
      lost = e.what();
    } catch (const lo::ExportFailed& e) {
      err_ << "mirabend: " << e.what() << '\n';
      open_failed = true;
    }
  }

  // Shows the source again if the run ended with it hidden.
  void Restore() {
    if (asked_ == false) Ask(true);
    Settle();
  }

  std::optional<std::string> lost;  // why the office could not be reached, once it could not
  bool open_failed = false;         // the result could not be opened
  std::optional<double> load_seconds;  // how long the office took to load it

 private:
  // Asks the office to hide or show the window, after what was asked before.
  void Ask(bool visible) {
    Settle();
    if (lost) return;
    asked_ = visible;
    pending_ = std::async(std::launch::async, [this, visible] { office_.SetSourceVisible(visible); });
  }
  // Waits for what was asked.
  void Settle() {
    if (!pending_.valid()) return;
    try {
      pending_.get();
    } catch (const lo::OfficeGone& e) {
      lost = e.what();
    }
  }

  lo::Office& office_;
  std::ostream& err_;
  std::future<void> pending_;
  std::optional<bool> asked_;  // what was asked last: hidden (false) or shown (true)
  bool shown_ = false;
};

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f s", s);
  return text;
}

}  // namespace

int RunAttached(RunRequest request, const std::string& pipe, int& argc, char** argv, std::ostream& out,
                std::ostream& err) {
  std::unique_ptr<lo::Office> office;
  // The process ends as soon as this returns (main.cc): the connection is left for the exit to
  // close, and the office lets go of what this side held once it sees it closed. Ending the
  // bridge here cost 2 to 3 ms after the user already had the result.
  struct LeftOpen {
    std::unique_ptr<lo::Office>& office;
    ~LeftOpen() { (void)office.release(); }
  } left_open{office};
  try {
    std::string why;
    office = lo::AttachThroughModule(pipe, why);
    // No office installed here (its libraries are missing): nothing to attach to, said once.
    if (!why.empty()) ReportLine(err, "LibreOffice cannot be reached: " + why);
  } catch (const lo::OfficeGone& e) {
    ReportLine(err, e.what());
    return kExitBadInput;
  }
  request.file.clear();
  if (!office) return RunDocument(request, argc, argv, out, err);  // the attach message

  PrivateFolder folder;
  if (folder.path().empty()) {
    ReportLine(err, "a private temporary folder could not be made: " + folder.error());
    return kExitBadInput;
  }
  // The office takes tens of milliseconds to export; the font configuration the run's layout
  // needs is loaded meanwhile (the future waits for it when it goes).
  std::future<void> fonts = std::async(std::launch::async, engine::layout::LoadFontConfiguration);
  std::optional<lo::Snapshot> snapshot;
  try {
    snapshot = office->ExportActive(folder.path());
  } catch (const std::runtime_error& e) {  // ExportFailed, OfficeGone: nothing was changed
    ReportLine(err, e.what());
    return kExitBadInput;
  }
  if (!snapshot) {
    request.attached = true;
    return RunDocument(request, argc, argv, out, err);  // the no-document message
  }
  if (!SelectionFromSnapshot(*snapshot, request, err)) return kExitBadInput;

  SourceWindow window(*office, err);
  request.file = snapshot->path;
  request.source_name = snapshot->full_name;
  request.output = folder.path() + "/result.docx";
  request.handoff = true;
  request.no_open = true;
  request.on_hidden = [&] { window.Hide(); };
  request.on_showing = [&] { window.Showing(); };
  request.on_shown = [&](const std::string& result) { window.Show(result); };
  const int status = RunDocument(request, argc, argv, out, err);
  window.Restore();
  // What of the run was the office's own work (bench/lo-attach counts the rest as the run's).
  if (request.verbose) {
    ReportLine(err, "LibreOffice exported the document in " + Seconds(snapshot->export_seconds));
    if (window.load_seconds) ReportLine(err, "LibreOffice loaded the result in " + Seconds(*window.load_seconds));
  }
  if (window.lost) {
    err << "mirabend: LibreOffice Writer went away during the run; the result could not be shown: " << *window.lost
        << '\n';
    return kExitBadInput;
  }
  return window.open_failed ? kExitBadInput : status;
}

}  // namespace app
