/*
 * Sorts an input by its content, then by its extension, and hands it to the OOXML reader, the ODF
 * reader or a LibreOffice process whose .docx the OOXML reader then takes. ReadInput is the way
 * in, and it must refuse whatever is not a regular file before KindOf opens it. Failures found
 * here travel as a ReadResult with its error set. The conversion's folder lasts only as long as
 * the call that made it.
 */
#include "app/open_input.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "engine/layout/fonts.h"
#include "engine/odf/odf_reader.h"

extern char** environ;

namespace app {

namespace fs = std::filesystem;
using engine::ooxml::ReadError;
using engine::ooxml::ReadResult;

namespace {

std::string Head(const std::string& path, std::size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::string s(n, '\0');
  in.read(s.data(), static_cast<std::streamsize>(n));
  // Cut to what was read: a short file gives fewer than n bytes, one that cannot be opened gives
  // "".
  s.resize(static_cast<std::size_t>(in.gcount()));
  return s;
}

std::string Extension(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  // Through unsigned char, because tolower is undefined for negative values.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

ReadResult Failed(const std::string& path, std::string message) {
  ReadResult r;
  r.error = ReadError{path, "", std::move(message)};
  return r;
}

// A private folder (mode 0700) removed with everything in it when the conversion ends.
struct PrivateFolder {
  std::string path;
  PrivateFolder() {
    std::string tmpl = (fs::temp_directory_path() / "mirabend-convert-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place. On failure path stays empty, which the
    // conversion checks.
    if (::mkdtemp(tmpl.data())) path = tmpl;
  }
  ~PrivateFolder() {
    // With an error code, a failed removal is passed over instead of thrown out of a destructor.
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

// Runs argv[0] (looked up in PATH) with no shell, its output discarded, in a process group of
// its own so that a timeout ends LibreOffice's helper processes too. Returns "" when it ran and
// exited with status 0, else what went wrong.
std::string RunWithTimeout(std::vector<std::string> args, std::chrono::milliseconds timeout, bool* missing) {
  std::vector<char*> argv;
  // The pointers lead into args, which is held by value and so lasts until the child is started.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group with the child's own pid as its id, which is what lets kill(-pid)
  // below reach the helpers as well.
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    *missing = rc == ENOENT || rc == EACCES;
    return std::strerror(rc);
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Waits without reaping, so that the process group keeps its id until its helpers are ended too.
  for (;;) {
    siginfo_t info{};
    // With WNOHANG, waitid also returns 0 while the child is still running; si_pid, zeroed above,
    // then stays 0, so the pid must be compared.
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(-pid, SIGKILL);
      int status = 0;
      // Collects the killed child so that no zombie stays; a wait interrupted by a signal is
      // started again.
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return "took longer than " + std::to_string(timeout.count() / 1000) + " s and was stopped";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(-pid, SIGKILL);  // helpers the launcher left behind
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  return "was ended by signal " + std::to_string(WTERMSIG(status));
}

ReadResult ConvertThroughLibreOffice(const std::string& path, InputKind kind, const ConvertOptions& options) {
  const char* what = kind == InputKind::Rtf ? "an RTF file" : "a Word 97-2003 binary document (.doc)";
  PrivateFolder dir;
  if (dir.path.empty()) return Failed(path, std::string("no private temporary folder for the conversion: ") + std::strerror(errno));
  // LibreOffice reads a copy of its own: nothing, not even a lock file, comes near the source.
  const std::string input = dir.path + (kind == InputKind::Rtf ? "/input.rtf" : "/input.doc");
  std::error_code ec;
  fs::copy_file(path, input, ec);
  if (ec) return Failed(path, "cannot be read: " + ec.message());
  fs::create_directory(dir.path + "/out", ec);
  bool missing = false;
  // The profile inside the private folder keeps this apart from a LibreOffice the user has open,
  // which would otherwise take the request over.
  std::string why = RunWithTimeout({options.soffice, "--headless", "--invisible", "--norestore", "--nologo", "--nolockcheck",
                                    "-env:UserInstallation=file://" + dir.path + "/profile", "--convert-to",
                                    "docx:MS Word 2007 XML", "--outdir", dir.path + "/out", input},
                                   options.timeout, &missing);
  if (missing)
    return Failed(path, std::string(what) + " is read through LibreOffice, which is not installed (" + options.soffice +
                            " not found); install libreoffice-writer or save the file as .docx");
  if (!why.empty()) return Failed(path, std::string("LibreOffice could not convert ") + what + ": soffice " + why);
  const std::string docx = dir.path + "/out/input.docx";
  // Exit status 0 alone does not prove that a file was made.
  if (!fs::exists(docx, ec))
    return Failed(path, std::string("LibreOffice could not convert ") + what + " (it made no .docx)");
  // Must be read before returning, as dir then removes the folder.
  ReadResult r = engine::ooxml::ReadDocx(docx);
  if (r.error) {
    // The user knows only the source, not the temporary copy.
    r.error->file = path;
    r.error->message = "converted by LibreOffice, then: " + r.error->message;
  }
  return r;
}

}  // namespace

ConvertOptions ConvertOptions::FromEnvironment() {
  ConvertOptions o;
  if (const char* s = std::getenv("MIRABEND_SOFFICE"); s && *s) o.soffice = s;
  if (const char* t = std::getenv("MIRABEND_CONVERT_TIMEOUT"); t && *t) {
    const long v = std::strtol(t, nullptr, 10);
    // "90" gives 90 seconds; "abc" (read as 0), "-5" and "86400" keep the default.
    if (v > 0 && v < 86400) o.timeout = std::chrono::seconds(v);
  }
  return o;
}

InputKind KindOf(const std::string& path) {
  const std::string head = Head(path, 4096);
  static const char kOle[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  if (head.size() >= 8 && std::memcmp(head.data(), kOle, 8) == 0) {
    // An encrypted .docx is an OLE file too: the OOXML reader explains it.
    std::ifstream in(path, std::ios::binary);
    // The whole file is read, since the name looked for may stand anywhere in it.
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const char kWord[] = "W\0o\0r\0d\0D\0o\0c\0u\0m\0e\0n\0t\0";
    // The length is given because the name contains zero bytes: 12 letters of two bytes make 24,
    // and sizeof counts one more for the terminator.
    if (all.find(std::string(kWord, sizeof kWord - 1)) != std::string::npos) return InputKind::WordBinary;
    return InputKind::Docx;
  }
  // Content goes before the extension, so RTF saved under a .doc name is still read as RTF.
  if (head.starts_with("{\\rtf")) return InputKind::Rtf;
  if (engine::odf::LooksLikeOdf(head)) return InputKind::Odf;
  const std::string ext = Extension(path);
  if (ext == ".odt" || ext == ".ott" || ext == ".fodt") return InputKind::Odf;
  // Also the answer for unknown or unreadable files, whose error then comes from the OOXML reader.
  return InputKind::Docx;
}

std::future<void> LoadFontsMeanwhile() {
  // The launch policy matters: without it the work might be put off until someone waits. The
  // caller must keep the future, as dropping it at once would wait for the load right there.
  return std::async(std::launch::async, engine::layout::LoadFontConfiguration);
}

ReadResult ReadInput(const std::string& path, const ConvertOptions& convert) {
  struct stat st;
  // stat follows symbolic links, so a link to a regular file is accepted.
  if (::stat(path.c_str(), &st) != 0) return Failed(path, std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return Failed(path, "is a directory");
  // Before its first bytes are looked at: opening a FIFO would wait for a writer, a device
  // would be read without end. The readers check again on what they open.
  if (!S_ISREG(st.st_mode)) return Failed(path, "not a regular file");
  switch (KindOf(path)) {
    case InputKind::Docx:
      return engine::ooxml::ReadDocx(path);
    case InputKind::Odf:
      return engine::odf::ReadOdf(path);
    case InputKind::WordBinary:
    case InputKind::Rtf:
      return ConvertThroughLibreOffice(path, KindOf(path), convert);
  }
  return engine::ooxml::ReadDocx(path);
}

}  // namespace app
