// mirabend: the command line. Parses the options and hands each command to its function.

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdint>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#if MIRABEND_HAVE_LIBREOFFICE
#include "app/attach_command.h"
#include "host/libreoffice/office.h"
#endif
#include "app/file_uri.h"
#include "app/list_command.h"
#include "app/message.h"
#include "app/run_command.h"

namespace {

constexpr const char* kListHelp =
    "Print the revisions of FILE's main text, one a line, tab-separated:\n"
    "index, kind (insertion, deletion, format), author, date (ISO 8601 as the file writes it,\n"
    "empty when it gives none), page (where the revision starts, as laid out here; - when unknown),\n"
    "start, end (character positions, "
    "end exclusive), text (at most 80 characters; \xC2\xB6 paragraph mark, \xC2\xA4 end of cell,\n"
    "\xC2\xA6 end of row, \xE2\x86\x92 tab, \xE2\x86\xB5 line break, \xE2\x86\xA1 page or column break, "
    "\xE2\x97\x86 object, \xE2\x80\xA0 note reference).\n"
    "A revision is a maximal run of characters with the same kind, author and date.";

// "START:END": two whole positions, 0 <= START <= END; nothing otherwise.
std::optional<std::pair<std::int32_t, std::int32_t>> ParseSpan(std::string_view text) {
  const auto whole = [](std::string_view digits, std::int32_t& value) {
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return ec == std::errc() && end == digits.data() + digits.size();
  };
  const auto colon = text.find(':');
  std::int32_t start = 0, end = 0;
  if (colon == std::string_view::npos || !whole(text.substr(0, colon), start) || !whole(text.substr(colon + 1), end) ||
      start < 0 || end < start)
    return std::nullopt;
  return std::pair(start, end);
}

const CLI::Validator kSpan(
    [](std::string& text) {
      return ParseSpan(text) ? std::string() : text + ": expected START:END, two positions with START <= END";
    },
    "", "SPAN");

// A file:// URI becomes the path it names.
const CLI::Validator kFileArgument(
    [](std::string& text) {
      std::string error;
      const std::optional<std::string> path = app::PathOfArgument(text, error);
      if (!path) return text + ": " + error;
      text = *path;
      return std::string();
    },
    "", "FILE");

const std::map<std::string, ui::Element> kElements = {{"paragraphs", ui::Element::Paragraphs},
                                                      {"sentences", ui::Element::Sentences},
                                                      {"lines", ui::Element::Lines},
                                                      {"pages", ui::Element::Pages}};

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Mirabend " MIRABEND_VERSION ": builds a summary document from the tracked changes of a document.\n"
               "With FILE it opens the document (only reading it), asks for the options (a dialog with a\n"
               "display, the options below without one or with --batch), and writes the result beside it\n"
               "as \"NAME - revisions.docx\" (or \"NAME - revisions (2).docx\" ...; never over a file).\n"
               "Without FILE it works on the document open in the running LibreOffice Writer (reached on a\n"
               "private pipe where Mirabend's extension makes it listen), from its insertion point or\n"
               "selection, and opens the result there as a new, unsaved document.\n"
               "Exit status: 0 a result was made, 1 the run ended without one, 2 the input could not be\n"
               "used, or the result could not be written or printed.",
               "mirabend"};
  cli.set_version_flag("--version", "mirabend " MIRABEND_VERSION);
  std::string file;
  bool list = false, json = false, verbose = false;
  app::RunRequest run;
  std::string element = "paragraphs", answer = "yes";
  std::int32_t at = -1;
  CLI::Option* file_option =
      cli.add_option("FILE", file,
                     "The document (.docx, .docm, .dotx, .dotm; .odt, .ott, .fodt; .doc and .rtf through LibreOffice), "
                     "as a path or a file:// URI; it is only read")
          ->transform(kFileArgument);
  CLI::Option* list_option = cli.add_flag("--list", list, kListHelp)->needs(file_option);
  cli.add_flag("--json", json, "With --list: a JSON array of objects with the same fields (page null when unknown)")
      ->needs(list_option);
  cli.add_flag("-v,--verbose", verbose, "Report what the reader passed over (unknown elements, broken optional parts)");
  CLI::Option* at_option = cli.add_option("--at", at, "Put the insertion point at character position POS (default 0)")
                               ->type_name("POS")
                               ->check(CLI::Range(0, std::numeric_limits<std::int32_t>::max()))
                               ->needs(file_option);
  cli.add_option_function<std::string>(
         "--select", [&](const std::string& text) { run.select = ParseSpan(text); },
         "Select START:END (character positions, END exclusive) before the run")
      ->type_name("START:END")
      ->check(kSpan)
      ->excludes(at_option)
      ->needs(file_option);
  cli.add_flag("--batch", run.batch, "Open no window: the options below answer the dialog, messages go to standard output");
  cli.add_option("--element", element, "The text copied around each change: paragraphs, sentences, lines (3 lines) or pages")
      ->check(CLI::IsMember(kElements));
  cli.add_flag("--one-per-revision", run.one_per_revision,
               "Copy the element once for each change in it (default: once, after the notes of all its changes)");
  cli.add_flag("--from-cursor", run.from_cursor,
               "Search from the insertion point (--at) instead of from the beginning of the document");
  cli.add_flag("--print", run.print, "Print the result on the default printer as well (Create and printout)");
  cli.add_option("--answer", answer,
                 "The answer when the search range holds no changes and the program offers to search the rest")
      ->check(CLI::IsMember({"yes", "no"}));
  cli.add_option("-o,--output", run.output, "Write the result to OUT (.docx, .odt, or .pdf to draw it); never over a file")
      ->needs(file_option);
  cli.add_flag("--no-open", run.no_open, "With a display: do not open the result in the desktop's application");
#if MIRABEND_HAVE_LIBREOFFICE
  std::string pipe = host::libreoffice::DefaultPipeName();
  cli.add_option("--pipe", pipe, "Without FILE: attach to the LibreOffice listening on the pipe NAME")
      ->type_name("NAME")
      ->default_str(pipe)
      ->excludes(file_option);
#endif
  // Every parse error is one line, like the program's other errors.
  cli.failure_message(
      [](const CLI::App*, const CLI::Error& e) { return "mirabend: " + app::Printable(e.what()) + "\n"; });
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return e.get_exit_code() == 0 ? cli.exit(e) : (cli.exit(e), 2);
  }
  if (list) return app::RunList(file, json, verbose, std::cout, std::cerr);
  run.file = file;
  run.verbose = verbose;
  run.answer_yes = answer == "yes";
  run.element = kElements.at(element);
  if (at >= 0) run.at = at;
#if MIRABEND_HAVE_LIBREOFFICE
  if (file.empty()) return app::RunAttached(run, pipe, argc, argv, std::cout, std::cerr);
#endif
  return app::RunDocument(run, argc, argv, std::cout, std::cerr);
}
