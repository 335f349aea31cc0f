/*
 * Runs pandoc with a Lua filter and turns the tab-separated lines it prints into tracked-change
 * spans and the whole text.
 */
#include "support/pandoc.h"

#include <sstream>

#include "support/command.h"

namespace test_support {
namespace {

// `line` cut at its tabs (one field when it has none).
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> f;
  // Empty fields are kept, so a tab at the end adds one, and there is at least one field.
  for (std::size_t at = 0;;) {
    std::size_t tab = line.find('\t', at);
    f.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
    if (tab == std::string::npos) return f;
    at = tab + 1;
  }
}

}  // namespace

PandocReading ReadWithPandoc(const std::string& args) {
  const std::string filter = std::string(MIRABEND_SOURCE_DIR) + "/tests/support/pandoc_revisions.lua";
  // Pandoc's own document goes to /dev/null, which leaves standard output to the filter's lines.
  CommandResult run = RunCommand("pandoc " + args + " -t plain -o /dev/null -L " + Quote(filter) + " 2>/dev/null");
  PandocReading r;
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> f = SplitTabs(line);
    if (f[0] == "R" && f.size() == 4) r.spans.push_back({f[1], f[2], f[3]});
    if (f[0] == "T" && f.size() == 2) {
      r.text = f[1];
      r.read = true;
    }
  }
  return r;
}

}  // namespace test_support
