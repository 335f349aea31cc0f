#pragma once
// Running the peers the suites compare with (pandoc, soffice, poppler, CUPS) and the built
// program, through the shell.

#include <string>

namespace test_support {

// `s` as one shell word, whatever it holds.
std::string Quote(const std::string& s);

struct CommandResult {
  int status = -1;  // the exit status; -1 when the command could not be started or was killed
  std::string out;  // its standard output
};

// Runs `command` with /bin/sh and reads its standard output to the end.
CommandResult RunCommand(const std::string& command);

}  // namespace test_support
