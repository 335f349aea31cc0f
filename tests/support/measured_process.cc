/*
 * Runs a program with a small fixed environment and its output going to files, and reports how it
 * ended. RunMeasured forks a middle process that spawns the program, polls it against the time
 * limit and sends a Report back through a pipe; the parent then reads and deletes the output
 * files. StartProcess and WaitProcess do the starting and the waiting separately, without limit or
 * memory figure, and leave the files to the caller.
 */
#include "support/measured_process.h"

#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace test_support {

namespace fs = std::filesystem;

namespace {

// Holds plain numbers only, because it crosses the pipe as raw bytes between two processes of the
// same program.
struct Report {
  int raw_status = 0;
  int timed_out = 0;
  long peak_rss_kb = 0;
};

pid_t Spawn(std::vector<std::string> args, const fs::path& cwd, const fs::path& out, const fs::path& err) {
  std::vector<std::string> env = {"LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin", "HOME=/tmp"};
  if (const char* tmp = std::getenv("TMPDIR")) env.push_back(std::string("TMPDIR=") + tmp);
  return SpawnWithFiles(std::move(args), std::move(env), cwd, out, err);
}

Finished FromRaw(int raw) {
  Finished f;
  if (WIFEXITED(raw)) f.status = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) f.signal = WTERMSIG(raw);
  return f;
}

}  // namespace

fs::path MirabendBinary() { return fs::path(MIRABEND_BINARY_DIR) / "src/app/mirabend"; }

Finished RunMeasured(const std::vector<std::string>& argv, const ProcessOptions& options) {
  static int serial = 0;
  // The process id keeps test programs running side by side apart, the counter the runs within one
  // of them.
  const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(++serial);
  const fs::path out = fs::temp_directory_path() / ("mirabend-out-" + tag), err = fs::temp_directory_path() / ("mirabend-err-" + tag);
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  const pid_t middle = ::fork();
  if (middle == 0) {
    ::close(pipe_fds[0]);
    // Set in the middle process, so the program inherits it and the caller's own mask stays
    // unchanged.
    if (options.umask) ::umask(*options.umask);
    Report report;
    const pid_t child = Spawn(argv, options.cwd, out, err);
    if (child > 0) {
      const timespec tick{0, 10'000'000};
      // One round is about 10 ms, so 120 seconds is 12000 rounds. After the kill the loop goes on
      // until waitpid has reaped the child, so that raw_status holds the signal.
      for (long waited = 0;; waited += 10) {
        const pid_t done = ::waitpid(child, &report.raw_status, WNOHANG);
        if (done == child) break;
        if (waited > options.timeout_seconds * 1000L && !report.timed_out) {
          report.timed_out = 1;
          ::kill(child, SIGKILL);
        }
        ::nanosleep(&tick, nullptr);
      }
      // RUSAGE_CHILDREN covers only children already waited for, so this has to follow the loop.
      rusage usage{};
      ::getrusage(RUSAGE_CHILDREN, &usage);
      report.peak_rss_kb = usage.ru_maxrss;
    } else {
      // The raw form of a normal exit with status 127, which FromRaw decodes like a real one.
      report.raw_status = 127 << 8;
    }
    (void)!::write(pipe_fds[1], &report, sizeof report);
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  Report report;
  // Anything short of a whole Report counts as no result, and the status stays -1.
  const bool got = middle > 0 && ::read(pipe_fds[0], &report, sizeof report) == static_cast<ssize_t>(sizeof report);
  ::close(pipe_fds[0]);
  if (middle > 0) ::waitpid(middle, nullptr, 0);
  Finished f = got ? FromRaw(report.raw_status) : Finished{};
  f.timed_out = report.timed_out != 0;
  f.peak_rss_kb = report.peak_rss_kb;
  f.out = ReadWholeFile(out);
  f.err = ReadWholeFile(err);
  std::error_code ec;
  fs::remove(out, ec);
  fs::remove(err, ec);
  return f;
}

pid_t StartProcess(const std::vector<std::string>& argv, const fs::path& cwd, const fs::path& out, const fs::path& err) {
  return Spawn(argv, cwd, out, err);
}

Finished WaitProcess(pid_t pid) {
  int raw = 0;
  if (::waitpid(pid, &raw, 0) != pid) return {};
  return FromRaw(raw);
}

ScratchDir::ScratchDir(const std::string& prefix) {
  std::string t = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp writes the final name into t itself. If it fails, path_ stays empty and the destructor
  // removes nothing.
  if (::mkdtemp(t.data()) != nullptr) path_ = t;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  if (!path_.empty()) fs::remove_all(path_, ec);
}

std::vector<std::string> ScratchDir::Names() const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename().string());
  // Directory iteration has no defined order, so sorting makes the names comparable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadWholeFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteWholeFile(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace test_support
