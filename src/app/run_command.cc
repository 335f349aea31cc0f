#include "app/run_command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "app/open_input.h"
#include "engine/layout/document_layout.h"
#include "engine/model/document.h"
#include "engine/model/notes.h"
#include "engine/odf/odf_writer.h"
#include "engine/ooxml/docx_reader.h"
#include "engine/ooxml/docx_writer.h"
#include "engine/render/pdf_writer.h"
#include "engine/render/print.h"
#include "host/embedded/embedded_host.h"
#include "host/host.h"
#include "run/main.h"
#include "ui/clock.h"
#include "ui/control.h"
#include "ui/scripted_user.h"
#include "ui/toolkit.h"
#if MIRABEND_HAVE_QT
#include "ui/qt/qt_toolkit.h"
#endif

extern char** environ;

namespace app {

namespace fs = std::filesystem;

namespace {

// Without a file there is nothing to open, and no running word processor this build can reach.
class NoRunningWordProcessor : public host::ObjectTable {
 public:
  host::Application GetObject(std::string_view prog_id) override {
    throw host::Error(host::kErrCannotCreateObject,
                      "ActiveX component can't create object: no running " + std::string(prog_id));
  }
};

// The application as the run sees it, with one addition: when the run makes it visible again,
// the result document is saved (`on_visible`) before the call goes on.
class SavingApplication : public host::ApplicationImpl {
 public:
  SavingApplication(host::Application inner, std::function<void()> on_visible)
      : inner_(std::move(inner)), on_visible_(std::move(on_visible)) {}

  host::Document ActiveDocument() override { return inner_.ActiveDocument(); }
  host::Window ActiveWindow() override { return inner_.ActiveWindow(); }
  host::Selection Selection() override { return inner_.Selection(); }
  host::Documents Documents() override { return inner_.Documents(); }
  host::Options Options() override { return inner_.Options(); }
  host::Template NormalTemplate() override { return inner_.NormalTemplate(); }
  bool Visible() override { return inner_.Visible(); }
  void SetVisible(bool value) override {
    if (value && !inner_.Visible()) on_visible_();
    inner_.SetVisible(value);
  }
  bool ScreenUpdating() override { return inner_.ScreenUpdating(); }
  void SetScreenUpdating(bool value) override { inner_.SetScreenUpdating(value); }
  void ScreenRefresh() override { inner_.ScreenRefresh(); }

 private:
  host::Application inner_;
  std::function<void()> on_visible_;
};

class SavingObjects : public host::ObjectTable {
 public:
  SavingObjects(host::ObjectTable& inner, std::function<void()> on_visible)
      : inner_(inner), on_visible_(std::move(on_visible)) {}
  host::Application GetObject(std::string_view prog_id) override {
    host::Application app = inner_.GetObject(prog_id);
    return host::Application(std::make_shared<SavingApplication>(app, on_visible_));
  }

 private:
  host::ObjectTable& inner_;
  std::function<void()> on_visible_;
};

// The user's toolkit, watched: messages of a batch run are written out at once (a paragraph
// end as a line end), and a No to the question is remembered, since the run then makes the
// application visible without a result.
class WatchedToolkit : public ui::Toolkit {
 public:
  WatchedToolkit(ui::Toolkit& inner, std::ostream* echo) : inner_(inner), echo_(echo) {}

  void ShowModal(ui::FrmRevChoice& form) override { inner_.ShowModal(form); }
  void ShowModal(ui::FrmText& form) override {
    if (echo_ != nullptr) *echo_ << Lines(form.txtText.Text()) << std::endl;
    inner_.ShowModal(form);
  }
  std::int32_t MsgBox(const std::string& prompt, std::int32_t buttons, const std::string& title) override {
    const std::int32_t answer = inner_.MsgBox(prompt, buttons, title);
    if (echo_ != nullptr)
      *echo_ << title << '\n' << prompt << '\n' << (answer == ui::vbYes ? "Yes" : "No") << std::endl;
    if (answer == ui::vbNo) answered_no = true;
    return answer;
  }
  std::int32_t MsgWaitForMultipleObjects(std::int32_t nCount, const std::intptr_t* pHandles, bool fWaitAll,
                                         std::int32_t dwMilliseconds, std::uint32_t dwWakeMask) override {
    return inner_.MsgWaitForMultipleObjects(nCount, pHandles, fWaitAll, dwMilliseconds, dwWakeMask);
  }
  void DoEvents() override { inner_.DoEvents(); }

  bool answered_no = false;

 private:
  static std::string Lines(std::string text) {
    for (char& c : text)
      if (c == '\r') c = '\n';
    return text;
  }
  ui::Toolkit& inner_;
  std::ostream* echo_;
};

bool HasDisplay() {
#if MIRABEND_HAVE_QT
  // Only a display that answers: Qt ends the process on one it cannot reach.
  return ui::qt::HaveDisplay();
#endif
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && *x != '\0') || (w != nullptr && *w != '\0');
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Moves `tmp` to `target` unless `target` exists; the temporary file is gone either way.
std::optional<std::string> MoveIntoPlace(const std::string& tmp, const std::string& target) {
  if (::link(tmp.c_str(), target.c_str()) == 0) {
    ::unlink(tmp.c_str());
    return std::nullopt;
  }
  const int e = errno;
  if (e == EEXIST) {
    ::unlink(tmp.c_str());
    return target + ": exists already; it is left as it is";
  }
  // Filesystems without hard links: a rename, after checking once more that nothing is there.
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    ::unlink(tmp.c_str());
    return target + ": exists already; it is left as it is";
  }
  if (std::rename(tmp.c_str(), target.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    ::unlink(tmp.c_str());
    return target + ": " + why;
  }
  return std::nullopt;
}

std::optional<std::string> WritePdfResult(const engine::model::Document& doc,
                                          const engine::render::RevisionMarks& marks, const std::string& target) {
  const fs::path t(target);
  const fs::path dir = t.has_parent_path() ? t.parent_path() : fs::path(".");
  std::string pattern = (dir / ("." + t.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return target + ": " + std::strerror(errno);
  ::close(fd);
  try {
    engine::render::WritePdf(doc, marks, pattern, {.title = t.stem().string(), .author = ""});
  } catch (const std::exception& e) {
    ::unlink(pattern.c_str());
    return target + ": " + e.what();
  }
  return MoveIntoPlace(pattern, target);
}

// Opens `path` with the desktop's default application, without a shell and without waiting.
void OpenWithDesktop(const std::string& path, std::ostream& err) {
  pid_t pid = 0;
  std::string arg = path;
  char prog[] = "xdg-open";
  char* argv[] = {prog, arg.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const int rc = posix_spawnp(&pid, prog, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) err << "mirabend: " << path << ": could not be opened: xdg-open: " << std::strerror(rc) << '\n';
}

ui::ScriptedAnswers AnswersOf(const RunRequest& r) {
  ui::ScriptedAnswers a;
  a.element = r.element;
  a.several_per_element = !r.one_per_revision;
  a.search_from_beginning = !r.from_cursor;
  a.button = r.print ? ui::ScriptedAnswers::Button::CreateAndPrint : ui::ScriptedAnswers::Button::Create;
  a.answer = r.answer_yes ? ui::vbYes : ui::vbNo;
  return a;
}

}  // namespace

std::string DefaultResultPath(const std::string& source) {
  const fs::path src(source);
  const fs::path dir = src.has_parent_path() ? src.parent_path() : fs::path(".");
  const std::string stem = src.stem().string();
  for (int n = 1;; ++n) {
    const std::string name = stem + " - revisions" + (n == 1 ? "" : " (" + std::to_string(n) + ")") + ".docx";
    const fs::path candidate = dir / name;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate.string();
  }
}

int RunDocument(const RunRequest& request, int& argc, char** argv, std::ostream& out, std::ostream& err) {
  // Dates and times of the heading and the notes follow the user's regional settings.
  std::setlocale(LC_ALL, "");

  const bool windows = !request.batch && HasDisplay();
  ui::SystemClock clock;
  ui::ScriptedUser scripted(AnswersOf(request));
  std::unique_ptr<ui::Toolkit> qt;
#if MIRABEND_HAVE_QT
  if (windows) {
    ui::qt::EnsureApplication(argc, argv);
    qt = std::make_unique<ui::qt::QtToolkit>();
  }
#else
  (void)argc;
  (void)argv;
#endif
  ui::Toolkit& user = qt ? *qt : static_cast<ui::Toolkit&>(scripted);
  WatchedToolkit toolkit(user, qt ? nullptr : &out);

  if (request.file.empty()) {
    NoRunningWordProcessor none;
    try {
      run::Main(none, toolkit, clock);
    } catch (const ui::EndProgram&) {
    }
    return kExitNoResult;
  }

  // The source: read once, never written.
  std::error_code ec;
  const std::string source = fs::absolute(request.file, ec).lexically_normal().string();
  engine::ooxml::ReadResult read = ReadInput(request.file);
  if (request.verbose)
    for (const auto& d : read.diagnostics) err << "mirabend: " << request.file << ": " << d.ToString() << '\n';
  if (!read.ok()) {
    err << "mirabend: " << (read.error ? read.error->ToString() : request.file + ": cannot be read") << '\n';
    return kExitBadInput;
  }

  // Where the result goes, checked before the run so a bad target costs nothing.
  std::string target = request.output;
  bool as_pdf = false, as_odt = false;
  if (!target.empty()) {
    const std::string ext = Lower(fs::path(target).extension().string());
    if (ext == ".pdf") {
      as_pdf = true;
    } else if (ext == ".odt") {
      as_odt = true;
    } else if (ext != ".docx") {
      err << "mirabend: " << target << ": the result is written as .docx, .odt or .pdf\n";
      return kExitBadInput;
    }
    if (fs::exists(fs::symlink_status(target, ec))) {
      err << "mirabend: " << target << ": exists already; choose another name\n";
      return kExitBadInput;
    }
  }

  host::embedded::HostOptions options;
  options.layout = [] { return engine::layout::MakeTextLayout(); };
  options.printer = [](const host::embedded::PrintJob& job) {
    try {
      engine::render::PrintDocument(
          job.document, engine::render::RevisionMarks::FromOptions(job.display.options, job.display.print_revisions),
          job.name);
    } catch (const engine::render::PrintError& e) {
      throw host::Error(host::kErrCommandFailed, e.what());
    }
  };
  host::embedded::EmbeddedHost wp(options);
  host::embedded::SelectionSpan span;
  if (request.select) {
    span = {.Start = request.select->first, .End = request.select->second};
  } else if (request.at) {
    span = {.Start = *request.at, .End = *request.at};
  }
  wp.Open(std::move(*read.document), source, span);

  // Saving the result, when the run makes the application visible again.
  bool saved = false;
  std::optional<std::string> write_error;
  std::string written;
  auto save = [&] {
    if (saved || toolkit.answered_no) return;
    const engine::model::Document* result = nullptr;
    try {
      if (wp.Application().ActiveDocument().FullName() == source) return;  // no working copy: nothing to save
      result = &wp.ActiveModel();
    } catch (const host::Error&) {
      return;
    }
    saved = true;
    const std::string path = target.empty() ? DefaultResultPath(source) : target;
    if (as_pdf) {
      const host::embedded::ApplicationState state = wp.AppState();
      write_error = WritePdfResult(*result, engine::render::RevisionMarks::FromOptions(state.options), path);
    } else {
      // The working copy was emptied and filled again: the notes of the text it lost go too.
      engine::model::Document out = *result;
      engine::model::DropUnreferencedNotes(out);
      auto e = as_odt ? engine::odf::WriteOdt(out, path) : engine::ooxml::WriteDocx(out, path);
      if (e) write_error = e->ToString();
    }
    if (write_error) {
      err << "mirabend: the result could not be written: " << *write_error << '\n';
    } else {
      written = path;
      if (!windows) out << "Result: " << path << std::endl;
    }
  };

  SavingObjects objects(wp.Objects(), save);
  run::Outcome outcome = run::Outcome::NoResult;
  try {
    outcome = run::Main(objects, toolkit, clock);
  } catch (const ui::EndProgram&) {
    return kExitNoResult;
  }
  if (outcome != run::Outcome::ResultMade) return kExitNoResult;
  if (!saved) save();  // the run could not make the application visible: save all the same
  if (write_error) return kExitBadInput;
  if (written.empty()) return kExitNoResult;
  if (windows && !request.no_open) OpenWithDesktop(written, err);
  return kExitResult;
}

}  // namespace app
