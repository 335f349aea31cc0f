// mirabend: the command line. Parses the options and hands each command to its function.

#include <CLI/CLI.hpp>

#include <iostream>

#include "app/list_command.h"

namespace {

constexpr const char* kListHelp =
    "Print the revisions of FILE's main text, one a line, tab-separated:\n"
    "index, kind (insertion, deletion, format), author, date (ISO 8601 as the file writes it,\n"
    "empty when it gives none), page (- until pages are known), start, end (character positions,\n"
    "end exclusive), text (at most 80 characters; \xC2\xB6 paragraph mark, \xC2\xA4 end of cell,\n"
    "\xC2\xA6 end of row, \xE2\x86\x92 tab, \xE2\x86\xB5 line break, \xE2\x86\xA1 page or column break, "
    "\xE2\x97\x86 object, \xE2\x80\xA0 note reference).\n"
    "A revision is a maximal run of characters with the same kind, author and date.";

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Mirabend " MIRABEND_VERSION ": builds a summary document from the tracked changes of a .docx", "mirabend"};
  cli.set_version_flag("--version", "mirabend " MIRABEND_VERSION);
  std::string file;
  bool list = false, json = false, verbose = false;
  cli.add_option("FILE", file, "The document (.docx, .docm, .dotx, .dotm); it is only read");
  cli.add_flag("--list", list, kListHelp);
  cli.add_flag("--json", json, "With --list: a JSON array of objects with the same fields (page null)");
  cli.add_flag("-v,--verbose", verbose, "Report what the reader passed over (unknown elements, broken optional parts)");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return e.get_exit_code() == 0 ? cli.exit(e) : (cli.exit(e), 2);
  }
  if (json && !list) {
    std::cerr << "mirabend: --json needs --list\n";
    return 2;
  }
  if (list) {
    if (file.empty()) {
      std::cerr << "mirabend: --list needs a FILE\n";
      return 2;
    }
    return app::RunList(file, json, verbose, std::cout, std::cerr);
  }
  std::cerr << "mirabend: only --list is available in this build; see --help\n";
  return 1;
}
