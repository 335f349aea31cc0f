#include "app/attach_command.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "app/message.h"
#include "engine/ooxml/docx_reader.h"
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

}  // namespace

int RunAttached(RunRequest request, const std::string& pipe, int& argc, char** argv, std::ostream& out,
                std::ostream& err) {
  std::unique_ptr<lo::Office> office;
  try {
    office = lo::Office::Attach(pipe);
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

  // The view's selection, as positions of the snapshot.
  {
    engine::ooxml::ReadResult read = engine::ooxml::ReadDocx(snapshot->path);
    if (!read.ok()) {
      ReportLine(err, snapshot->full_name + ": LibreOffice's .docx export could not be read: " +
                          (read.error ? read.error->ToString() : snapshot->path));
      return kExitBadInput;
    }
    const auto start = lo::EnginePosition(*read.document, snapshot->start);
    const auto end = lo::EnginePosition(*read.document, snapshot->end);
    request.at.reset();
    request.select.reset();
    if (start == end) request.at = start;
    else request.select = std::make_pair(start, end);
  }

  std::optional<std::string> lost;  // why the office could not be reached, once it could not
  bool hidden = false, shown = false, open_failed = false;
  request.file = snapshot->path;
  request.source_name = snapshot->full_name;
  request.output = folder.path() + "/result.docx";
  request.no_open = true;
  request.on_hidden = [&] {
    if (lost) return;
    try {
      office->SetSourceVisible(false);
      hidden = true;
    } catch (const lo::OfficeGone& e) {
      lost = e.what();
    }
  };
  request.on_shown = [&](const std::string& result) {
    if (shown || lost) return;
    shown = true;
    try {
      office->SetSourceVisible(true);
      hidden = false;
      if (!result.empty()) office->OpenResult(result);
    } catch (const lo::OfficeGone& e) {
      lost = e.what();
    } catch (const lo::ExportFailed& e) {
      ReportLine(err, e.what());
      open_failed = true;
    }
  };
  int status = RunDocument(request, argc, argv, out, err);
  if (hidden && !lost) {
    try {
      office->SetSourceVisible(true);
    } catch (const lo::OfficeGone& e) {
      lost = e.what();
    }
  }
  if (lost) {
    ReportLine(err, "LibreOffice Writer went away during the run; the result could not be shown: " + *lost);
    return kExitBadInput;
  }
  return open_failed ? kExitBadInput : status;
}

}  // namespace app
