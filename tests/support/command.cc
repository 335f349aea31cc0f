/*
 * Runs a shell command line, collecting its output and exit status, and quotes words for such a
 * line.
 */
#include "support/command.h"

#include <sys/wait.h>

#include <cstdio>

namespace test_support {

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    // A quote cannot stand inside single quotes, so it's becomes 'it'\''s'.
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

CommandResult RunCommand(const std::string& command) {
  CommandResult r;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buf[65536];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int status = pclose(p);
  r.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace test_support
