/*
 * Starts a program without a shell in a given folder and environment, and provides a temporary
 * folder that is removed with its owner. Exec joins the argument and variable lists, has
 * SpawnWithFiles start the program, waits for it, and then reads and removes the two output files.
 */
#include "support/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <system_error>

namespace test_support {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Pointers into `words` ending with the null entry execve wants.
std::vector<char*> NullTerminated(std::vector<std::string>& words) {
  std::vector<char*> out;
  // The pointers refer to the strings' own storage, so `words` must stay alive and unchanged while
  // they are used.
  for (std::string& w : words) out.push_back(w.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

pid_t SpawnWithFiles(std::vector<std::string> argv, std::vector<std::string> env, const fs::path& cwd,
                     const fs::path& out, const fs::path& err) {
  std::vector<char*> args = NullTerminated(argv), envp = NullTerminated(env);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The actions run in the child in this order, so relative `out` and `err` paths are taken from
  // `cwd`.
  posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  // posix_spawn returns an error number, and pid is unspecified after a failure, hence the reset.
  if (posix_spawn(&pid, args[0], &fa, nullptr, args.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

Ran Exec(const std::vector<std::string>& args, const fs::path& cwd, const std::vector<std::string>& prefix,
         const std::vector<std::string>& env) {
  const fs::path out = cwd / ".stdout", err = cwd / ".stderr";
  // The prefix goes first, so its first word, when there is one, is the program started.
  std::vector<std::string> all = prefix;
  all.insert(all.end(), args.begin(), args.end());
  std::vector<std::string> vars = env;
  vars.insert(vars.end(), {"PATH=/usr/bin:/bin", "HOME=/tmp"});
  Ran r;
  const pid_t pid = SpawnWithFiles(std::move(all), std::move(vars), cwd, out, err);
  if (pid > 0) {
    int st = 0;
    waitpid(pid, &st, 0);
    // A program ended by signal 9 gives 137.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  r.out = Slurp(out);
  r.err = Slurp(err);
  fs::remove(out);
  fs::remove(err);
  return r;
}

TempDir::TempDir() {
  std::string t = (fs::temp_directory_path() / "mirabend-test-XXXXXX").string();
  path_ = ::mkdtemp(t.data());
  fs::permissions(path_, fs::perms::all, fs::perm_options::add);  // reachable by another user
}

TempDir::~TempDir() {
  std::error_code ec;
  // The owner's rights are restored first, since remove_all needs them to list and empty the
  // folder. Errors go into ec so that the destructor does not throw.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

}  // namespace test_support
