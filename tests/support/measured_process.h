#pragma once
// Running the built program as a user does, without a shell: in a folder, with a pinned
// environment, its output kept, its peak memory and its end (status or signal) reported.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// The mirabend program of this build.
std::filesystem::path MirabendBinary();

struct ProcessOptions {
  std::filesystem::path cwd = ".";
  std::optional<mode_t> umask;  // the child's, when given
  int timeout_seconds = 120;    // then the child is killed (SIGKILL) and `timed_out` set
};

struct Finished {
  int status = -1;  // the exit status; -1 when the program was ended by a signal
  int signal = 0;   // the signal that ended it, or 0
  bool timed_out = false;
  std::string out, err;
  long peak_rss_kb = 0;  // the child's peak resident memory, from getrusage(RUSAGE_CHILDREN)
};

// Runs `argv` (argv[0] a path) with LC_ALL=C.UTF-8, no display, standard input from /dev/null.
// An intermediate process waits for it, so that RUSAGE_CHILDREN covers this one run only.
Finished RunMeasured(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// Starts `argv` like RunMeasured, without waiting: its output goes to `out` and `err`.
pid_t StartProcess(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                   const std::filesystem::path& out, const std::filesystem::path& err);
// Waits for a process StartProcess started; its status as in Finished (out and err empty).
Finished WaitProcess(pid_t pid);

// A fresh folder under the temporary directory, removed with what it holds.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& prefix = "mirabend-test");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // The names of what the folder holds, sorted.
  std::vector<std::string> Names() const;

 private:
  std::filesystem::path path_;
};

std::string ReadWholeFile(const std::filesystem::path& p);
void WriteWholeFile(const std::filesystem::path& p, const std::string& bytes);

}  // namespace test_support
