// Whole runs on the embedded host, compared with golden files: the result document's dump and
// what the user was shown. MIRABEND_UPDATE_GOLDENS=1 rewrites the goldens.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "run/harness.h"

namespace {

using run_test::Filler;
using run_test::RunSetup;
using Answers = ui::ScriptedAnswers;
using ui::Element;

struct GoldenCase {
  const char* name;
  RunSetup setup;
};
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

// Three insertions in three paragraphs, the cursor in the first: the run of every day.
const char* kTypical =
    "First paragraph with [+Alice@2001-12-21T14:05:09:new] words.¶"
    "Second one [+Bob@2001-12-20T09:30:00:added] here.¶"
    "Third [+Alice@2001-12-19T18:00:00:inserted] end.¶";

// Two insertions in one sentence of a long paragraph, and a deletion in the next paragraph.
const char* kTwoInOne =
    "Opening words run on. The [+Alice@2001-12-21T10:00:00:quick] brown fox [+Bob@2001-12-21T11:00:00:really] "
    "jumps over. The lazy dog sleeps on and on until the end of the line.¶"
    "Another paragraph [-Carol@2001-12-21T12:00:00:without] with a deletion.¶"
    "Closing paragraph.¶";

RunSetup With(const char* fixture, Answers answers, std::int32_t at = 3) {
  RunSetup s;
  s.fixture = fixture;
  s.start = s.end = at;
  s.answers = answers;
  return s;
}

RunSetup Selecting(const char* fixture, std::int32_t start, std::int32_t end, Answers answers) {
  RunSetup s = With(fixture, answers);
  s.start = start;
  s.end = end;
  return s;
}

const Answers kFromCursor{.search_from_beginning = false};

std::vector<GoldenCase> Cases() {
  std::vector<GoldenCase> cases = {
      {"typical", With(kTypical, {})},
      // Each element, several revisions into one element on and off.
      {"paragraphs_several", With(kTwoInOne, {.element = Element::Paragraphs})},
      {"paragraphs_one_per_revision", With(kTwoInOne, {.element = Element::Paragraphs, .several_per_element = false})},
      {"sentences_several", With(kTwoInOne, {.element = Element::Sentences})},
      {"sentences_one_per_revision", With(kTwoInOne, {.element = Element::Sentences, .several_per_element = false})},
      {"lines_several", With(kTwoInOne, {.element = Element::Lines})},
      {"lines_one_per_revision", With(kTwoInOne, {.element = Element::Lines, .several_per_element = false})},
      // A formatting change: counted, no note, not appended one per revision.
      {"formatting_change_one_per_revision",
       With("Plain [~Alice@2001-12-21T10:00:00:[*bold]] word and [+Bob@2001-12-21T10:05:00:inserted] here.¶"
            "Only [~Carol@2001-12-21T10:10:00:[/styled]] here.¶",
            {.several_per_element = false})},
      // Several per element: a formatting change alone in its paragraph is appended, without a note.
      {"formatting_change_several",
       With("Plain [~Alice@2001-12-21T10:00:00:[*bold]] word and [+Bob@2001-12-21T10:05:00:inserted] here.¶"
            "Only [~Carol@2001-12-21T10:10:00:[/styled]] here.¶",
            {})},
      {"table_cell",
       With("Before the table.¶[TCell [+Alice@2001-12-21T10:00:00:one]¤Two¤¦Three¤Four¤¦]After the table.¶", {})},
      {"two_cells_of_a_row_several",
       With("Before.¶[TLeft [+Alice@2001-12-21T10:00:00:one]¤Right [+Bob@2001-12-21T10:00:00:two]¤¦Three¤Four¤¦]"
            "After [+Carol@2001-12-21T10:00:00:three] it.¶",
            {})},
      {"two_cells_of_a_row_one_per_revision",
       With("Before.¶[TLeft [+Alice@2001-12-21T10:00:00:one]¤Right [+Bob@2001-12-21T10:00:00:two]¤¦Three¤Four¤¦]"
            "After [+Carol@2001-12-21T10:00:00:three] it.¶",
            {.several_per_element = false})},
      {"two_cells_last_in_document",
       With("Before.¶[TLeft [+Alice@2001-12-21T10:00:00:one]¤Right [+Bob@2001-12-21T10:00:00:two]¤¦]End.¶", {})},
      {"revision_with_paragraph_mark",
       With("One [+Alice@2001-12-21T10:00:00:new¶whole] two.¶Three stays.¶", {})},
      {"deleted_paragraph_mark",
       With("One two[-Alice@2001-12-21T10:00:00:¶]three four.¶Five.¶", {})},
      {"undated_revision", With("Some [+Bob:undated] text.¶", {})},
      {"authorless_revision", With("Some [+text] here.¶", {})},
      // Three lines across a paragraph end: both revisions in one element.
      {"lines_across_paragraph_end",
       With("Short one [+Alice@2001-12-21T10:00:00:a].¶[+Bob@2001-12-21T10:00:00:b] next one.¶Third line.¶Fourth line.¶",
            {.element = Element::Lines})},
  };

  // The three scopes, with Yes and No.
  const char* scopes =
      "Alpha [+Alice@2001-12-21T10:00:00:one] beta.¶Gamma [+Bob@2001-12-21T10:00:00:two] delta.¶"
      "Epsilon [+Carol@2001-12-21T10:00:00:three] zeta.¶Tail text without changes.¶";
  cases.push_back({"scope_from_beginning", With(scopes, {}, 30)});
  cases.push_back({"scope_from_cursor", With(scopes, kFromCursor, 30)});
  cases.push_back({"scope_selection_with_revisions", Selecting(scopes, 20, 40, kFromCursor)});
  cases.push_back({"scope_selection_without_revisions", Selecting(scopes, 70, 80, kFromCursor)});
  cases.push_back({"scope_after_last_revision_yes", With(scopes, kFromCursor, 75)});
  cases.push_back({"scope_after_last_revision_no", With(scopes, {.search_from_beginning = false, .answer = ui::vbNo}, 75)});
  cases.push_back({"scope_cursor_at_start", With(scopes, kFromCursor, 0)});
  // A selection that ends inside the document: the walk stays in it.
  cases.push_back({"selection_stops_at_its_end", Selecting(scopes, 8, 30, kFromCursor)});

  // The leading space and the bound one lower.
  const char* spaced =
      "Intro line.¶Alpha beta [+Alice@2001-12-21T10:00:00:inserted words] gamma.¶"
      "Second [+Bob@2001-12-21T10:00:00:more] text.¶";
  cases.push_back({"space_cursor_before_revision", With(spaced, kFromCursor, 22)});
  cases.push_back({"space_cursor_at_revision", With(spaced, kFromCursor, 23)});
  cases.push_back({"space_cursor_inside_revision", With(spaced, kFromCursor, 27)});
  cases.push_back({"space_selection_on_revision", Selecting(spaced, 23, 30, kFromCursor)});
  cases.push_back({"space_selection_on_revision_from_beginning", Selecting(spaced, 23, 30, {})});
  cases.push_back({"space_cursor_inside_revision_from_beginning", With(spaced, {}, 27)});
  // Inside a revision that runs into the next paragraph: the element reaches the revision's end.
  cases.push_back({"space_cursor_inside_revision_with_paragraph_mark",
                   With("Intro.¶Alpha [+Alice@2001-12-21T10:00:00:new¶start] of two.¶Tail.¶", kFromCursor, 14)});
  // The space goes to position 0, the revision starts a later paragraph: the element is that
  // paragraph, not the one before it.
  cases.push_back({"space_revision_at_paragraph_start_from_beginning",
                   Selecting("Intro line.¶[+Alice@2001-12-21T10:00:00:Inserted] words here.¶Tail.¶", 13, 15, {})});
  cases.push_back({"space_sentence_cursor_inside_revision",
                   With("First one. [+Alice@2001-12-21T10:00:00:Second] sentence here. Third.¶",
                        {.element = Element::Sentences, .search_from_beginning = false}, 13)});

  // Preconditions.
  {
    RunSetup s;
    s.word_running = false;
    cases.push_back({"precondition_not_running", s});
    RunSetup none;
    none.open_document = false;
    cases.push_back({"precondition_no_document", none});
    RunSetup clean = With("No changes in here.¶", {});
    clean.other_fixture = "Elsewhere [+Alice:changed].¶";
    cases.push_back({"precondition_no_revisions", clean});
  }

  // Page mode: three revisions on page 2, one on page 5; and a revision on a page's last character.
  {
    std::string doc;
    for (int page = 1; page <= 6; ++page) {
      for (int line = 1; line <= 6; ++line) {
        std::string text = "P" + std::to_string(page) + "L" + std::to_string(line) + " ";
        if (page == 2 && line == 2) text += "[+Alice@2001-12-21T10:00:00:a] ";
        if (page == 2 && line == 3) text += "[-Bob@2001-12-21T10:00:00:b] [+Bob@2001-12-21T10:00:00:c] ";
        if (page == 5 && line == 4) text += "[+Carol@2001-12-21T10:00:00:d] ";
        doc += text + Filler(8) + "¶";
      }
    }
    cases.push_back({"pages_three_on_two_one_on_five", With(doc.c_str(), {.element = Element::Pages})});
    // 30 units to a line, 6 lines to a page: page 1 is [0, 180), and its last character is the
    // inserted X; the paragraph runs on onto page 2. Page 3 holds one more revision.
    std::string last_char = Filler(179) + "[+Alice@2001-12-21T10:00:00:X]continued on page two.¶";
    for (int line = 2; line <= 6; ++line) last_char += "Page two line " + std::to_string(line) + "¶";
    last_char += "Page three [+Bob@2001-12-21T10:00:00:Y] here.¶";
    cases.push_back({"pages_revision_at_last_character", With(last_char.c_str(), {.element = Element::Pages})});
    // A selection of two revisions on page 1; one more revision on page 3 lies outside it.
    std::string selected;
    selected += "One [+Alice@2001-12-21T10:00:00:a] two [+Bob@2001-12-21T10:00:00:b] three.¶";
    for (int line = 2; line <= 12; ++line) selected += "Line " + std::to_string(line) + "¶";
    selected += "Page three [+Carol@2001-12-21T10:00:00:c] here.¶";
    cases.push_back({"pages_selection_stops_at_its_end",
                     Selecting(selected.c_str(), 2, 20, {.element = Element::Pages, .search_from_beginning = false})});
  }

  // Printing.
  cases.push_back({"print_ok", With(kTypical, {.button = Answers::Button::CreateAndPrint})});
  {
    RunSetup s = With(kTypical, {.button = Answers::Button::CreateAndPrint});
    s.printer = RunSetup::Printer::Fails;
    cases.push_back({"print_fails", s});
  }
  // Entries left by an interrupted run go; a user's own entry stays.
  {
    RunSetup s = With(kTypical, {});
    s.entries = {{"###xxx###yyy###zzz", {0, 5}}, {"###xxx###yyy###zzz###tmp", {6, 15}}, {"Signature", {0, 10}}};
    cases.push_back({"stale_entries", s});
  }
  return cases;
}

class Golden : public testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, Run) {
  const run_test::Ran ran = run_test::Run(GetParam().setup);
  EXPECT_FALSE(ran.escaped_host_error);
  run_test::ExpectGolden(GetParam().name, run_test::Report(ran));
}

INSTANTIATE_TEST_SUITE_P(Main, Golden, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

}  // namespace
