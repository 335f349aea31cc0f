// mirabend: the command line. Parses the options and hands each command to its function.

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if MIRABEND_HAVE_LIBREOFFICE
#include "app/attach_command.h"
#include "app/exit_now.h"
#include "host/libreoffice/office.h"
#endif
#include "app/file_uri.h"
#include "app/list_command.h"
#include "app/message.h"
#include "app/run_command.h"
#include "engine/common/jobs.h"

namespace {

// The glyphs are spelled as UTF-8 bytes in hex escapes, each followed by a space. A hex digit
// straight after an escape would be read as part of it, so keep a space or a string break there
// when rewording.
constexpr const char* kListHelp =
    "Print the changes of FILE, one a line, tab-separated: the main text's, the footnotes', the\n"
    "endnotes', the comments, the headers' and footers', then the text boxes'.\n"
    "Fields: index, kind (insertion, deletion, format, move-from, move-to, comment), author, date\n"
    "(ISO 8601 as the file writes it, empty when it gives none), page (where the change starts, as\n"
    "laid out here; - when unknown), start, end (character positions in its story, end exclusive),\n"
    "text (at most 80 characters unless --full; \xC2\xB6 paragraph mark, \xC2\xA4 end of cell, "
    "\xC2\xA6 end of row,\n\xE2\x86\x92 tab, \xE2\x86\xB5 line break, \xE2\x86\xA1 page or column break, "
    "\xE2\x97\x86 object, \xE2\x80\xA0 note reference), story (main,\nheader, footer, footnote N, "
    "endnote N, comments, text box N), detail (a move's name, shared\nby its two halves; a comment's text, "
    "\"reply to N: \" before a reply's; \"under N\" for an\ninsertion that deletion N covers).\n"
    "A revision is a maximal run of characters with the same kind, author and date.";

// "START:END": two whole positions, 0 <= START <= END; nothing otherwise.
std::optional<std::pair<std::int32_t, std::int32_t>> ParseSpan(std::string_view text) {
  // from_chars stops at the first character that does not fit and still reports success, so the
  // end check is what refuses "12x". Empty text and numbers beyond 32 bits come back as errors. A
  // minus sign is accepted here, which is why the sign of start is tested below.
  const auto whole = [](std::string_view digits, std::int32_t& value) {
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return ec == std::errc() && end == digits.data() + digits.size();
  };
  // Splits at the first colon: in "1:2:3" the second part is "2:3", which is refused because the
  // number ends before its end.
  const auto colon = text.find(':');
  std::int32_t start = 0, end = 0;
  // The tests rely on their order: the colon is looked for first, since npos + 1 would wrap to 0,
  // and the values are compared only once both are filled in. "5:5" passes as an empty span, "7:3"
  // and "-1:4" do not.
  if (colon == std::string_view::npos || !whole(text.substr(0, colon), start) || !whole(text.substr(colon + 1), end) ||
      start < 0 || end < start)
    return std::nullopt;
  return std::pair(start, end);
}

// For CLI11 an empty string from a validator means the text is accepted, and anything else is the
// error message. The same holds for the validators below.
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
      // Changes the option's text in place. That reaches the option only because the validator is
      // attached with transform; check would work on a copy and drop the change.
      text = *path;
      return std::string();
    },
    "", "FILE");

// Used twice: its keys are the words --element accepts, and main looks the chosen word up in it
// after parsing. A new element needs only a new entry here, besides the help text.
const std::map<std::string, ui::Element> kElements = {{"paragraphs", ui::Element::Paragraphs},
                                                      {"sentences", ui::Element::Sentences},
                                                      {"lines", ui::Element::Lines},
                                                      {"pages", ui::Element::Pages}};

// The filters, for --list and for a run alike (a run has no comments to keep).
std::vector<CLI::Option*> ListFilterOptions(CLI::App& cli, app::ListFilter& filter, const CLI::Validator& iso_date) {
  std::vector<CLI::Option*> out;
  // Takes one name per --author. Without allow_extra_args(false) an option that fills a list would
  // go on taking the words after it, so that in "--author Ann report.docx" the file would become a
  // second author.
  out.push_back(cli.add_option("--author", filter.authors, "Keep the changes by NAME (repeatable: by any of them)")
      ->type_name("NAME")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->allow_extra_args(false));
  out.push_back(cli.add_option("--since", filter.since, "Keep the changes dated DATE or later (ISO 8601); undated ones go")
      ->type_name("DATE")
      ->check(iso_date));
  out.push_back(cli.add_option("--until", filter.until, "Keep the changes dated DATE or earlier (a date keeps its whole day)")
      ->type_name("DATE")
      ->check(iso_date));
  // "move" is one word here, while a listing tells move-from and move-to apart.
  out.push_back(cli.add_option("--kind", filter.kinds, "Keep the changes of KIND: insertion, deletion, format, move, comment (repeatable)")
      ->type_name("KIND")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->allow_extra_args(false)
      ->check(CLI::IsMember({"insertion", "deletion", "format", "move", "comment"})));
  return out;
}

// Everything the command line sets.
struct CommandLine {
  // Stays empty when FILE is not given, which main takes as the sign to attach to LibreOffice in
  // builds that can.
  std::string file;
  bool list = false, json = false, csv = false, verbose = false;
  app::ListRequest list_request;
  app::RunRequest run;
  // Kept as the words typed and turned into the run's values after parsing; the defaults must be
  // among the words their options accept.
  std::string element = "paragraphs", answer = "yes";
  // -1 stands for "not given". The range check of --at starts at 0, so it cannot be typed, and
  // "--at 0" stays distinct from no --at.
  std::int32_t at = -1;
  int jobs = 0;
#if MIRABEND_HAVE_LIBREOFFICE
  std::string pipe = host::libreoffice::DefaultPipeName();
#endif
};

// --list and the options that go with it.
void AddListOptions(CLI::App& cli, CommandLine& c, CLI::Option* file_option) {
  // needs makes the parse fail when the other option is absent. The options below that need --list
  // therefore need FILE too, through this one.
  CLI::Option* list_option = cli.add_flag("--list", c.list, kListHelp)->needs(file_option);
  CLI::Option* json_option =
      cli.add_flag("--json", c.json,
                   "With --list: a JSON object: \"revisions\", an array of objects with the same fields and the\n"
                   "context (the paragraph the change starts in; page null when unknown), and \"counts\" (total,\n"
                   "per author, per kind)")
          ->needs(list_option);
  // Excluding --json here works in both directions, so at most one of the two flags is set after a
  // parse.
  cli.add_flag("--csv", c.csv, "With --list: CSV (RFC 4180) with a header row, the same fields and the context")
      ->needs(list_option)
      ->excludes(json_option);
  cli.add_flag("--full", c.list_request.full, "With --list: whole texts, not cut at 80 characters")->needs(list_option);
  const CLI::Validator iso_date(
      [](std::string& text) {
        return app::IsIsoDate(text) ? std::string() : text + ": expected an ISO date, YYYY-MM-DD or YYYY-MM-DDThh:mm[:ss]";
      },
      "", "DATE");
  // These do not need --list, unlike the flags above: a run filters by them too, and main copies
  // the filter into the run's request.
  ListFilterOptions(cli, c.list_request.filter, iso_date);
  cli.add_flag("-v,--verbose", c.verbose,
               "Report what the reader passed over (unknown elements, broken optional parts); without FILE,\n"
               "also how long LibreOffice took to export the document and to load the result");
}

// Where the run starts, and the answers to the dialog.
void AddRunOptions(CLI::App& cli, CommandLine& c, CLI::Option* file_option) {
  CLI::Option* at_option = cli.add_option("--at", c.at, "Put the insertion point at character position POS (default 0)")
                               ->type_name("POS")
                               ->check(CLI::Range(0, std::numeric_limits<std::int32_t>::max()))
                               ->needs(file_option);
  // The callback runs during the parse, after kSpan has accepted the text, so ParseSpan gives a
  // value here. It holds c by reference, so c must outlive the parse. --at is excluded because
  // both set the one starting selection.
  cli.add_option_function<std::string>(
         "--select", [&c](const std::string& text) { c.run.select = ParseSpan(text); },
         "Select START:END (character positions, END exclusive) before the run")
      ->type_name("START:END")
      ->check(kSpan)
      ->excludes(at_option)
      ->needs(file_option);
  cli.add_flag("--batch", c.run.batch, "Open no window: the options below answer the dialog, messages go to standard output");
  cli.add_option("--element", c.element, "The text copied around each change: paragraphs, sentences, lines (3 lines) or pages")
      ->check(CLI::IsMember(kElements));
  // The opposite of the scripted answer it ends up in: RunDocument's side sets several_per_element
  // to the negation of this flag.
  cli.add_flag("--one-per-revision", c.run.one_per_revision,
               "Copy the element once for each change in it (default: once, after the notes of all its changes)");
  cli.add_flag("--from-cursor", c.run.from_cursor,
               "Search from the insertion point (--at) instead of from the beginning of the document");
  cli.add_flag("--comments", c.run.comments,
               "Follow each copied element with the comments anchored in it, in small plain type (the result\n"
               "keeps them as real comments either way)");
  cli.add_flag("--print", c.run.print, "Print the result on the default printer as well (Create and printout)");
  // Only these two words get through, so main can take whatever is not "yes" as no.
  cli.add_option("--answer", c.answer,
                 "The answer when the search range holds no changes and the program offers to search the rest")
      ->check(CLI::IsMember({"yes", "no"}));
}

// Where the result goes, and how the work is done.
void AddOutputOptions(CLI::App& cli, CommandLine& c, CLI::Option* file_option) {
  // Only the need for FILE is checked here. The extension, and whether OUT exists already, are
  // checked by RunDocument before the run starts.
  cli.add_option("-o,--output", c.run.output, "Write the result to OUT (.docx, .odt, or .pdf to draw it); never over a file")
      ->needs(file_option);
  cli.add_flag("--no-open", c.run.no_open, "With a display: do not open the result in the desktop's application");
  // The range starts at 1, so the 0 in CommandLine means that no number was given.
  cli.add_option("--jobs", c.jobs,
                 "Threads for the work that can be shared out (default: the cores); the result is the same with any N")
      ->type_name("N")
      ->check(CLI::Range(1, 1024));
#if MIRABEND_HAVE_LIBREOFFICE
  // default_str only puts the name into the help text; the value itself is already in c.pipe.
  cli.add_option("--pipe", c.pipe, "Without FILE: attach to the LibreOffice listening on the pipe NAME")
      ->type_name("NAME")
      ->default_str(c.pipe)
      ->excludes(file_option);
#endif
}

}  // namespace

// Registers the options, parses, then takes one of three ways: the listing, the attached run
// without FILE, or the run on a document. The options write straight into c, so it must exist
// before they are added and stay until the parse is over.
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
  CommandLine c;
  // Added first because the other options refer to it through needs and excludes. Having no dashes
  // in its name makes it positional.
  CLI::Option* file_option =
      cli.add_option("FILE", c.file,
                     "The document (.docx, .docm, .dotx, .dotm; .odt, .ott, .fodt; .doc and .rtf through LibreOffice), "
                     "as a path or a file:// URI; it is only read")
          ->transform(kFileArgument);
  AddListOptions(cli, c, file_option);
  AddRunOptions(cli, c, file_option);
  AddOutputOptions(cli, c, file_option);
  // Every parse error is one line, like the program's other errors.
  cli.failure_message(
      [](const CLI::App*, const CLI::Error& e) { return "mirabend: " + app::Printable(e.what()) + "\n"; });
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version arrive as exceptions too, with exit code 0: cli.exit prints their text
    // and returns 0. For a real error cli.exit prints the message, and the comma drops CLI11's own
    // code in favour of 2, the documented status for unusable input.
    return e.get_exit_code() == 0 ? cli.exit(e) : (cli.exit(e), 2);
  }
  // Set before either command starts, so that it holds for listings and runs alike.
  engine::SetJobs(c.jobs);
  if (c.list) {
    c.list_request.file = c.file;
    c.list_request.verbose = c.verbose;
    // The order of the two tests does not matter, since --json and --csv exclude each other.
    c.list_request.format = c.json ? app::ListFormat::Json : c.csv ? app::ListFormat::Csv : app::ListFormat::Lines;
    return app::RunList(c.list_request, std::cout, std::cerr);
  }
  app::RunRequest& run = c.run;
  // The filter options fill the listing's request only, so a run gets its filter from there.
  run.filter = c.list_request.filter;
  run.file = c.file;
  run.verbose = c.verbose;
  run.answer_yes = c.answer == "yes";
  // at() would throw on an unknown word, but IsMember(kElements) has already refused those and the
  // default is a key.
  run.element = kElements.at(c.element);
  // Left unset without --at, and RunDocument then opens the document with a default span instead
  // of one built from a position.
  if (c.at >= 0) run.at = c.at;
#if MIRABEND_HAVE_LIBREOFFICE
  // --list cannot get here without a file, since it needs FILE.
  if (c.file.empty()) {
    const int status = app::RunAttached(run, c.pipe, argc, argv, std::cout, std::cerr);
    // The result is shown and the temporary folder removed: the process ends without tearing
    // down what it loaded, which for the office's libraries (their threads and caches) took from
    // a few to some twenty milliseconds after the user already had the result, nor waiting for
    // its memory to be taken apart.
    std::cout.flush();
    std::cerr.flush();
    // Control must not come back from here: it would go on to RunDocument with an empty file name.
    app::ExitNow(status);
  }
#endif
  // Lets RunDocument end the process itself once the run is over. Its early ways out, such as
  // unreadable input, still return a status here. In builds without LibreOffice an empty FILE also
  // comes this way, and RunDocument then offers a file chooser if it has windows.
  run.end_process = true;
  return app::RunDocument(run, argc, argv, std::cout, std::cerr);
}
