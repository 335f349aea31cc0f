#pragma once
// One LibreOffice process for a whole suite: a private profile made once, a Basic macro that
// converts every file of a list, a time limit. LibreOffice is started with an argv vector.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace odf_test {

struct Conversion {
  std::string source, target, filter;  // filter: "writer8" (.odt), "MS Word 2007 XML" (.docx)
};

// Runs soffice with `args` (after the program name), output discarded; false when it could not
// start or did not end within `limit` (then it is killed).
inline bool RunSoffice(std::vector<std::string> args, std::chrono::seconds limit) {
  args.insert(args.begin(), "soffice");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 01, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 01, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "soffice", &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Converts every entry in one soffice process working in `dir` (its profile goes there).
// Returns the status per source ("ok" or the failure), or an error text in `error`.
inline std::map<std::string, std::string> ConvertAll(const std::filesystem::path& dir, const std::vector<Conversion>& list,
                                                     std::string& error) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> status;
  const fs::path profile = dir / "profile";
  const std::string env = "-env:UserInstallation=file://" + profile.string();
  const fs::path module = profile / "user/basic/Standard/Module1.xba";
  if (!fs::exists(module)) {
    RunSoffice({"--headless", "--invisible", "--norestore", "--terminate_after_init", env}, std::chrono::seconds(120));
    if (!fs::exists(module)) {
      error = "soffice did not create its profile (is libreoffice-writer-nogui installed?)";
      return status;
    }
  }
  fs::copy_file(std::string(MIRABEND_SOURCE_DIR) + "/tests/engine/odf/soffice_convert.xba", module,
                fs::copy_options::overwrite_existing);
  const fs::path file = dir / "list.txt";
  {
    std::ofstream out(file);
    for (const Conversion& c : list) out << c.source << '\t' << c.target << '\t' << c.filter << '\n';
  }
  fs::remove(file.string() + ".status");
  RunSoffice({"--headless", "--invisible", "--norestore", env, "macro:///Standard.Module1.Convert(\"" + file.string() + "\")"},
             std::chrono::seconds(900));
  std::ifstream in(file.string() + ".status");
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos) status[line.substr(tab + 1)] = line.substr(0, tab);
  }
  if (status.empty()) error = "the LibreOffice conversion macro reported nothing";
  return status;
}

}  // namespace odf_test
