#include "app/run_command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/exit_now.h"
#include "app/message.h"
#include "engine/common/atomic_file.h"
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
#include "ui/scripted_user.h"
#include "ui/toolkit.h"
#if MIRABEND_HAVE_QT
#include <dlfcn.h>

#include "engine/common/module.h"
#include "ui/qt/module.h"
#endif

extern char** environ;

namespace app {

namespace fs = std::filesystem;

namespace {

// True for the run's final message ("Done !!!", or the number and " Revisions found").
bool IsFinalMessage(const std::string& text) {
  const std::string suffix = run::kRevisionsFoundSuffix;
  return text == run::kDoneMessage ||
         (text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0);
}

// The user's toolkit, with the messages of a batch run written out at once (a paragraph end as
// a line end), and the question with its answer. The final message gets a line of its own under
// it that says what became of the result (`result_line`, asked when it is shown).
class EchoingToolkit : public ui::Toolkit {
 public:
  EchoingToolkit(ui::Toolkit& inner, std::ostream* echo) : inner_(inner), echo_(echo) {}

  std::function<std::string()> result_line;

  void ShowModal(ui::FrmRevChoice& form) override { inner_.ShowModal(form); }
  void ShowModal(ui::FrmText& form) override {
    if (result_line && IsFinalMessage(form.txtText.Text())) {
      const std::string line = result_line();
      if (!line.empty()) form.txtText.SetText(form.txtText.Text() + "\r" + line);
    }
    if (echo_ != nullptr) *echo_ << Lines(form.txtText.Text()) << std::endl;
    inner_.ShowModal(form);
  }
  std::int32_t MsgBox(const std::string& prompt, std::int32_t buttons, const std::string& title) override {
    const std::int32_t answer = inner_.MsgBox(prompt, buttons, title);
    if (echo_ != nullptr)
      *echo_ << title << '\n' << prompt << '\n' << (answer == ui::vbYes ? "Yes" : "No") << std::endl;
    return answer;
  }
  std::int32_t MsgWaitForMultipleObjects(std::int32_t nCount, const std::intptr_t* pHandles, bool fWaitAll,
                                         std::int32_t dwMilliseconds, std::uint32_t dwWakeMask) override {
    return inner_.MsgWaitForMultipleObjects(nCount, pHandles, fWaitAll, dwMilliseconds, dwWakeMask);
  }
  void DoEvents() override { inner_.DoEvents(); }
  void Progress(const std::string& what, std::int32_t done, std::int32_t total) override {
    inner_.Progress(what, done, total);
  }

 private:
  static std::string Lines(std::string text) {
    for (char& c : text)
      if (c == '\r') c = '\n';
    return text;
  }
  ui::Toolkit& inner_;
  std::ostream* echo_;
};

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

#if MIRABEND_HAVE_QT
// The dialogs' module, loaded on first use; null (and a line on `err`, once) when it cannot be.
// A program that links the dialogs' code itself (a test of the windows) uses that.
struct QtModule {
  decltype(&mirabend_qt_have_display) have_display = nullptr;
  decltype(&mirabend_qt_toolkit) toolkit = nullptr;
  decltype(&mirabend_qt_choose_document) choose_document = nullptr;
};
const QtModule* LoadQt(std::ostream& err) {
  static std::optional<QtModule> module;
  static bool tried = false;
  if (!tried) {
    tried = true;
    std::string why;
    if (mirabend_qt_toolkit) {
      module = QtModule{&mirabend_qt_have_display, &mirabend_qt_toolkit, &mirabend_qt_choose_document};
    } else if (void* handle = engine::LoadModule("mirabend-qt.so", why)) {
      QtModule m;
      m.have_display = reinterpret_cast<decltype(m.have_display)>(::dlsym(handle, MIRABEND_QT_HAVE_DISPLAY_SYMBOL));
      m.toolkit = reinterpret_cast<decltype(m.toolkit)>(::dlsym(handle, MIRABEND_QT_TOOLKIT_SYMBOL));
      m.choose_document =
          reinterpret_cast<decltype(m.choose_document)>(::dlsym(handle, MIRABEND_QT_CHOOSE_DOCUMENT_SYMBOL));
      if (m.have_display && m.toolkit && m.choose_document) module = m;
      else why = "mirabend-qt.so: its entry points are missing";
    }
    if (!module) err << "mirabend: the dialogs cannot be shown: " << why << '\n';
  }
  return module ? &*module : nullptr;
}
#endif

bool HasDisplay(std::ostream& err) {
#if MIRABEND_HAVE_QT
  // Only a display that answers: Qt ends the process on one it cannot reach. Without a display
  // or a platform named, the dialogs' module is not even loaded.
  if (!Set("QT_QPA_PLATFORM") && !Set("DISPLAY")) return false;
  const QtModule* qt = LoadQt(err);
  return qt && qt->have_display();
#else
  (void)err;
  return Set("DISPLAY") || Set("WAYLAND_DISPLAY");
#endif
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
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
  if (rc != 0) ReportLine(err, path + ": could not be opened: xdg-open: " + std::strerror(rc));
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

// Where the result goes: -o OUT, or beside the source under the first free default name.
struct ResultTarget {
  std::string output;  // -o, or "" for the default name
  bool as_pdf = false, as_odt = false;
  bool handoff = false;  // RunRequest::handoff
};

// Writes `bytes` to the new file `path` plainly: made (never over a file), written, closed; not
// synced and not renamed into place, for a file that no one but its reader, told when it is
// whole, ever looks at.
std::optional<engine::WriteError> WriteHandoff(const std::string& path, std::string_view bytes) {
  const auto failed = [&](int e) {
    ::unlink(path.c_str());
    return engine::WriteError{path, engine::WriteStage::Write, std::strerror(e)};
  };
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return engine::WriteError{path, engine::WriteStage::Write, std::strerror(errno)};
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      ::close(fd);
      return failed(e);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::close(fd) != 0) return failed(errno);
  return std::nullopt;
}

// Checks -o before the run, so that a bad target costs nothing; a line on `err` when it cannot
// be used.
std::optional<ResultTarget> CheckTarget(const std::string& output, std::ostream& err) {
  ResultTarget target{.output = output};
  if (output.empty()) return target;
  const std::string ext = Lower(fs::path(output).extension().string());
  if (ext == ".pdf") {
    target.as_pdf = true;
  } else if (ext == ".odt") {
    target.as_odt = true;
  } else if (ext != ".docx") {
    ReportLine(err, output + ": the result is written as .docx, .odt or .pdf");
    return std::nullopt;
  }
  std::error_code ec;
  if (fs::exists(fs::symlink_status(output, ec))) {
    ReportLine(err, output + ": exists already; choose another name");
    return std::nullopt;
  }
  return target;
}

// Saves the result document, once, when the embedded host tells that the run made the
// application visible again: only when the run's outcome says a result was made.
class ResultSaver {
 public:
  ResultSaver(std::string source, ResultTarget target, const run::Outcome& outcome, ui::Toolkit& toolkit,
              std::ostream& err)
      : source_(std::move(source)), target_(std::move(target)), outcome_(outcome), toolkit_(toolkit), err_(err) {}

  void Save(host::embedded::EmbeddedHost& wp) {
    if (saved_ || !outcome_.ResultMade()) return;
    const engine::model::Document* result = nullptr;
    try {
      if (wp.Application().ActiveDocument().FullName() == source_) return;  // never the source as the result
      result = &wp.ActiveModel();
    } catch (const host::Error&) {
      return;
    }
    saved_ = true;
    // The bytes first, then the name: -o OUT, or the first free default name, taken in the step
    // that puts the file in place, so that runs side by side on one source each keep theirs.
    const std::string first = target_.output.empty() ? DefaultResultName(source_, 1) : target_.output;
    std::string bytes;
    std::optional<engine::WriteError> error;
    toolkit_.Progress("Writing the result", 0, 0);
    std::string written;
    if (target_.as_pdf) {
      // Drawn page by page into its file (-o names it; never over a file that is there).
      const host::embedded::ApplicationState state = wp.AppState();
      error = engine::render::WritePdf(*result, engine::render::RevisionMarks::FromOptions(state.options), first,
                                       {.title = fs::path(first).stem().string(), .replace_existing = false});
      if (!error) written = first;
    } else {
      // The working copy was emptied and filled again: the notes of the text it lost go too.
      engine::model::Document out = *result;
      engine::model::DropUnreferencedNotes(out);
      try {
        bytes = target_.as_odt ? engine::odf::WriteOdtBytes(out) : engine::ooxml::WriteDocxBytes(out);
      } catch (const std::exception& e) {
        error = engine::WriteError{first, engine::WriteStage::Build, std::string("cannot build the package: ") + e.what()};
      }
    }
    if (!error && !target_.as_pdf && target_.handoff) {
      error = WriteHandoff(first, bytes);
      if (!error) written = first;
    } else if (!error && !target_.as_pdf) {
      const std::string output = target_.output;
      const std::string source = source_;
      error = engine::WriteFileToFreeName(
          [&](int n) { return output.empty() ? DefaultResultName(source, n) : n == 1 ? output : std::string(); }, bytes,
          written);
    }
    if (error) write_error_ = error->ToString();
    if (write_error_) {
      ReportLine(err_, "the result could not be written: " + *write_error_);
    } else {
      written_ = written;
    }
  }

  // What the final message says under its own line: where the result went, or why it is not
  // there; "" before the result was saved.
  std::string ResultLine() const {
    if (write_error_) return "The result could not be written: " + *write_error_;
    if (!written_.empty()) return "Result: " + written_;
    return "";
  }

  bool failed() const { return write_error_.has_value(); }
  const std::string& written() const { return written_; }  // "" until a result was written

 private:
  const std::string source_;
  const ResultTarget target_;
  const run::Outcome& outcome_;
  ui::Toolkit& toolkit_;
  std::ostream& err_;
  bool saved_ = false;
  std::optional<std::string> write_error_;
  std::string written_;
};

// Pages from the text layout; PrintOut through the printing system.
host::embedded::HostOptions HostOptionsForRun() {
  host::embedded::HostOptions options;
  options.layout = [] { return engine::layout::MakeTextLayout(); };
  options.printer = [](const host::embedded::PrintJob& job) {
    const engine::render::PrintResult printed = engine::render::PrintDocument(
        job.document, engine::render::RevisionMarks::FromOptions(job.display.options, job.display.print_revisions),
        job.name);
    if (printed.error) throw host::Error(host::kErrCommandFailed, printed.error->reason);
  };
  return options;
}

// The document the user picks in the file chooser, from the current folder.
std::optional<std::string> ChooseDocumentFile(std::ostream& err) {
#if MIRABEND_HAVE_QT
  std::error_code ec;
  std::string chosen;
  if (const QtModule* qt = LoadQt(err); qt && qt->choose_document(fs::current_path(ec).string(), &chosen))
    return chosen;
#else
  (void)err;
#endif
  return std::nullopt;
}

// The Qt toolkit when windows are shown, else none (the scripted user answers).
std::unique_ptr<ui::Toolkit> WindowToolkit(bool windows, int& argc, char** argv, std::ostream& err) {
#if MIRABEND_HAVE_QT
  if (windows)
    if (const QtModule* qt = LoadQt(err)) return std::unique_ptr<ui::Toolkit>(qt->toolkit(&argc, argv));
#else
  (void)windows;
  (void)argc;
  (void)argv;
  (void)err;
#endif
  return nullptr;
}

// Ends the process with `status` once its streams are out, without freeing anything nor waiting
// for its memory to be taken apart; not in sanitizer builds, whose leak check runs at a normal
// exit.
void EndProcess(int status, std::ostream& out, std::ostream& err) {
#if defined(__SANITIZE_ADDRESS__)
  (void)status;
  (void)out;
  (void)err;
#else
  out.flush();
  err.flush();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  ExitNow(status);
#endif
}

}  // namespace

std::string DefaultResultName(const std::string& source, int n) {
  const fs::path src(source);
  const fs::path dir = src.has_parent_path() ? src.parent_path() : fs::path(".");
  const std::string stem = src.stem().string();
  return (dir / (stem + " - revisions" + (n == 1 ? "" : " (" + std::to_string(n) + ")") + ".docx")).string();
}

int RunDocument(const RunRequest& request, int& argc, char** argv, std::ostream& out, std::ostream& err) {
  // Dates and times of the heading and the notes follow the user's regional settings.
  std::setlocale(LC_ALL, "");

  const bool windows = !request.batch && HasDisplay(err);
  ui::SystemClock clock;
  ui::ScriptedUser scripted(AnswersOf(request));
  const std::unique_ptr<ui::Toolkit> qt = WindowToolkit(windows, argc, argv, err);
  EchoingToolkit toolkit(qt ? *qt : static_cast<ui::Toolkit&>(scripted), qt ? nullptr : &out);

  // Started from the desktop with no document and no word processor to work with: the user picks
  // one; the attach message only when that is cancelled.
  if (request.file.empty() && windows && !request.attached) {
    if (std::optional<std::string> chosen = ChooseDocumentFile(err)) {
      RunRequest with_file = request;
      with_file.file = *chosen;
      return RunDocument(with_file, argc, argv, out, err);
    }
  }
  if (request.file.empty()) {
    // Nothing to attach to, or (attached) a word processor with no document open.
    host::EmptyObjectTable none;
    host::embedded::EmbeddedHost nothing_open;
    run::Main(request.attached ? nothing_open.Objects() : static_cast<host::ObjectTable&>(none), toolkit, clock);
    return kExitNoResult;
  }

  // The source: read once, never written; the layout's fonts load meanwhile.
  const std::future<void> fonts = LoadFontsMeanwhile();
  std::error_code ec;
  const std::string source =
      request.source_name.empty() ? fs::absolute(request.file, ec).lexically_normal().string() : request.source_name;
  engine::ooxml::ReadResult read = request.read ? std::move(*request.read) : ReadInput(request.file);
  if (request.verbose)
    for (const auto& d : read.diagnostics) ReportLine(err, request.file + ": " + d.ToString());
  if (!read.ok()) {
    ReportLine(err, read.error ? read.error->ToString() : request.file + ": cannot be read");
    return kExitBadInput;
  }
  std::optional<ResultTarget> target = CheckTarget(request.output, err);
  if (!target) return kExitBadInput;
  target->handoff = request.handoff && !request.output.empty();
  // A run stopped by a signal takes its temporary file with it; one killed outright cannot, and
  // the next run in that folder removes what is older than an hour.
  engine::RemoveTemporaryOnSignals();
  const fs::path result_folder = fs::path(request.output.empty() ? source : request.output).parent_path();
  engine::RemoveStaleTemporaries(result_folder.empty() ? "." : result_folder.string());

  // The embedded host saves the result when the run makes the application visible again.
  run::Outcome outcome;
  ResultSaver saver(source, *target, outcome, toolkit, err);
  // Attached, the result is shown in the word processor, which says so itself.
  if (!request.on_shown) toolkit.result_line = [&] { return saver.ResultLine(); };
  host::embedded::EmbeddedHost* shown_host = nullptr;
  host::embedded::HostOptions options = HostOptionsForRun();
  options.shown = [&] {
    if (request.on_showing) request.on_showing();
    saver.Save(*shown_host);
    if (request.on_shown) request.on_shown(saver.written());
  };
  if (request.on_hidden) options.hidden = request.on_hidden;
  host::embedded::EmbeddedHost wp(options);
  shown_host = &wp;
  host::embedded::SelectionSpan span;
  if (request.select) {
    span = {.Start = request.select->first, .End = request.select->second};
  } else if (request.at) {
    span = {.Start = *request.at, .End = *request.at};
  }
  wp.Open(std::move(*read.document), source, span);

  run::Main(wp.Objects(), toolkit, clock, outcome, request.filter, request.comments);
  const int status = [&] {
    if (!outcome.ResultMade()) return kExitNoResult;
    saver.Save(wp);  // when the run could not make the application visible: saves all the same
    if (request.on_shown) request.on_shown(saver.written());
    if (saver.failed()) return kExitBadInput;
    if (saver.written().empty()) return kExitNoResult;
    if (windows && !request.no_open) OpenWithDesktop(saver.written(), err);
    // Printing was asked for and did not happen: the result is there, but the run failed.
    if (outcome.print_failed) {
      ReportLine(err, "the result could not be printed: " + outcome.print_failure);
      return kExitBadInput;
    }
    return kExitResult;
  }();
  if (request.end_process) EndProcess(status, out, err);
  return status;
}

}  // namespace app
