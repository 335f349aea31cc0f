#pragma once
// Running a program directly (no shell) and capturing what it prints, and a temporary directory
// that goes away with its owner: what the suites that drive the built binary share.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

struct Ran {
  int status = -1;  // the exit status; 128 + the signal when killed; -1 when it could not start
  std::string out, err;
};

// Starts `argv` (argv[0] a path) in `cwd` with exactly the environment `env`, standard input from
// /dev/null and its output in the files `out` and `err`, without a shell; its pid, or -1.
pid_t SpawnWithFiles(std::vector<std::string> argv, std::vector<std::string> env, const std::filesystem::path& cwd,
                     const std::filesystem::path& out, const std::filesystem::path& err);

// Runs `prefix` followed by `args` (argv[0] a path) in `cwd`, with standard input from /dev/null
// and an environment of `env` and a fixed PATH and HOME; no display. `prefix` runs the program
// through another one (runuser, say); `env` pins the locale by default.
Ran Exec(const std::vector<std::string>& args, const std::filesystem::path& cwd,
         const std::vector<std::string>& prefix = {},
         const std::vector<std::string>& env = {"LC_ALL=de_DE.UTF-8"});

// A fresh directory under the system's temporary one, open to every user (a test may run the
// program as another), removed with all it holds when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
