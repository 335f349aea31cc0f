// Properties of whole runs that a golden does not show: what is left in the word processor,
// how the run ended, what was printed.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/model/testing/fixture.h"
#include "run/harness.h"

namespace {

using run_test::RunSetup;
using Answers = ui::ScriptedAnswers;

const char* kThree =
    "First [+Alice@2001-12-21T14:05:09:new] words.¶Second [+Bob@2001-12-20T09:30:00:added] here.¶"
    "Third [+Alice@2001-12-19T18:00:00:inserted] end.¶";

RunSetup Three(Answers answers = {}) {
  RunSetup s;
  s.fixture = kThree;
  s.start = s.end = 3;
  s.answers = answers;
  return s;
}

TEST(Main, TypicalRunLeavesTheResultActiveAndNoEntries) {
  RunSetup s = Three();
  s.entries = {{"Signature", {0, 5}}};
  const run_test::Ran ran = run_test::Run(s);
  EXPECT_EQ(ran.outcome.ending, run::Ending::ResultMade);
  EXPECT_EQ(ran.messages, (std::vector<std::string>{"3 Revisions found"}));
  EXPECT_EQ(ran.entries, (std::vector<std::string>{"Signature"}));
  EXPECT_EQ(ran.documents.size(), 2u);  // the source and the result; temporary documents closed
  EXPECT_TRUE(ran.visible);
  EXPECT_TRUE(ran.screen_updating);
  EXPECT_EQ(ran.prints, 0);
  EXPECT_EQ(ran.dialogs, 1);
  // The source keeps its text.
  EXPECT_NE(ran.source.find("[+Alice@2001-12-21T14:05:09:new]"), std::string::npos) << ran.source;
}

// "Search from the beginning" is offered unless the selection starts at position 0.
TEST(Main, StartOfDocumentBoxIsHiddenAtPositionZero) {
  struct Case {
    std::int32_t start, end;
    bool shown;
  } cases[] = {{0, 0, false}, {0, 12, false}, {3, 3, true}, {5, 20, true}};
  for (const Case& c : cases) {
    RunSetup s = Three();
    s.start = c.start;
    s.end = c.end;
    const run_test::Ran ran = run_test::Run(s);
    ASSERT_EQ(ran.dialogs_seen.size(), 1u);
    EXPECT_EQ(ran.dialogs_seen[0].start_box_visible, c.shown) << c.start;
    EXPECT_EQ(ran.dialogs_seen[0].start_label_visible, c.shown) << c.start;
    EXPECT_EQ(ran.dialogs_seen[0].start_box_value, c.shown) << c.start;
  }
}

TEST(Main, CancelAndCloseBoxEndTheProgramWithWordUnchanged) {
  for (Answers::Button button : {Answers::Button::Cancel, Answers::Button::CloseBox}) {
    const run_test::Ran ran = run_test::Run(Three({.button = button}));
    EXPECT_EQ(ran.outcome.ending, run::Ending::Cancelled);
    EXPECT_FALSE(ran.escaped_host_error);
    EXPECT_TRUE(ran.messages.empty());
    EXPECT_EQ(ran.documents.size(), 1u);
    EXPECT_TRUE(ran.entries.empty());
    EXPECT_TRUE(ran.visible);
  }
}

TEST(Main, NoToTheQuestionEndsWithoutResultOrMessage) {
  RunSetup s = Three({.search_from_beginning = false, .answer = ui::vbNo});
  s.start = s.end = 70;
  const run_test::Ran ran = run_test::Run(s);
  EXPECT_EQ(ran.outcome.ending, run::Ending::AnsweredNo);
  EXPECT_EQ(ran.questions.size(), 1u);
  EXPECT_TRUE(ran.messages.empty());
  EXPECT_TRUE(ran.visible);
  EXPECT_EQ(ran.documents.size(), 2u);  // the working copy stays open
}

TEST(Main, CreateAndPrintoutPrintsOnceCreateNever) {
  const run_test::Ran printed = run_test::Run(Three({.button = Answers::Button::CreateAndPrint}));
  EXPECT_EQ(printed.prints, 1);
  EXPECT_FALSE(printed.printed_while_visible);  // before the application reappears
  EXPECT_TRUE(printed.visible);
  EXPECT_EQ(run_test::Run(Three()).prints, 0);
}

// A failed print is reported before the final message, in the host's words.
TEST(Main, FailedPrintIsReported) {
  RunSetup s = Three({.button = Answers::Button::CreateAndPrint});
  s.printer = RunSetup::Printer::Fails;
  const run_test::Ran ran = run_test::Run(s);
  EXPECT_EQ(ran.outcome.ending, run::Ending::ResultMade);
  EXPECT_TRUE(ran.outcome.print_failed);
  ASSERT_EQ(ran.messages.size(), 2u);
  EXPECT_EQ(ran.messages[0].rfind(run::kPrintFailedNotice, 0), 0u) << ran.messages[0];
  EXPECT_NE(ran.messages[0].find("out of paper"), std::string::npos) << ran.messages[0];
  EXPECT_EQ(ran.messages[1], "3 Revisions found");
  EXPECT_EQ(ran.prints, 0);
}

// Counters are 32-bit: 40,000 revisions (in 80,000 paragraphs) are all counted.
TEST(Main, FortyThousandRevisionsAreCounted) {
  // One formatting change and a plain paragraph, repeated by sharing the story's pieces.
  const engine::model::Document unit = engine::model::ParseFixture("[~Alice@2001-12-21T10:00:00:x]¶y¶");
  engine::model::Document doc = unit;
  doc.main = engine::model::Story();
  engine::model::Story piece = unit.main;
  for (int n = 40000; n > 0; n >>= 1) {
    if (n & 1) doc.main.Append(piece);
    const engine::model::Story twice = piece;
    piece.Append(twice);
  }
  RunSetup s;
  s.document = doc;
  s.answers = {.several_per_element = false};
  s.units_per_line = 40;
  s.lines_per_page = 40;
  const run_test::Ran ran = run_test::Run(s);
  ASSERT_EQ(ran.messages.size(), 1u);
  EXPECT_EQ(ran.messages[0], "40000 Revisions found");
}

}  // namespace

namespace {

// Fails the first call of one member.
class FailFirst : public run_test::Probe {
 public:
  explicit FailFirst(std::string member) : member_(std::move(member)) {}
  void BeforeCall(std::int64_t, const char* member) override {
    if (done_ || member_ != member) return;
    done_ = true;
    throw host::Error(host::kErrCommandFailed, "injected fault");
  }

 private:
  std::string member_;
  bool done_ = false;
};

// Page mode: when a revision's page is not collected (here its page could not be selected), the
// walk goes on after the revision; the later pages are still collected.
TEST(Main, PageModeGoesOnPastAPageItDidNotCollect) {
  std::string doc;
  for (int page = 1; page <= 5; ++page)
    for (int line = 1; line <= 6; ++line) {
      std::string text = "P" + std::to_string(page) + "L" + std::to_string(line);
      if (page == 2 && line == 2) text += " [+Alice@2001-12-21T10:00:00:a] [+Bob@2001-12-21T10:00:00:b]";
      if (page == 4 && line == 3) text += " [+Carol@2001-12-21T10:00:00:c]";
      doc += text + "¶";
    }
  RunSetup s;
  s.fixture = doc;
  s.start = s.end = 3;
  s.answers = {.element = ui::Element::Pages};
  FailFirst fail("Selection.GoTo");
  const run_test::Ran ran = run_test::Run(s, &fail);
  EXPECT_EQ(ran.outcome.ending, run::Ending::ResultMade);
  EXPECT_EQ(ran.messages, (std::vector<std::string>{"Done !!!"}));
  EXPECT_EQ(ran.result_text.find("P2L1"), std::string::npos) << ran.result_text;
  EXPECT_NE(ran.result_text.find("P4L1"), std::string::npos) << ran.result_text;
  EXPECT_NE(ran.result_text.find("P4L6"), std::string::npos) << ran.result_text;
}

}  // namespace

namespace {

// When the working copy cannot be made the source is still active: the run ends there and the
// source keeps its text (it would otherwise be emptied and filled with the result).
TEST(Main, WithoutAWorkingCopyTheSourceIsLeftAlone) {
  FailFirst fail("Documents.Add");
  const run_test::Ran clean = run_test::Run(Three());
  const run_test::Ran ran = run_test::Run(Three(), &fail);
  EXPECT_EQ(ran.outcome.ending, run::Ending::NoWorkingCopy);
  EXPECT_EQ(ran.messages, (std::vector<std::string>{run::kNoWorkingCopyMessage}));
  EXPECT_EQ(ran.source, clean.source);
  EXPECT_EQ(ran.documents.size(), 1u);
  EXPECT_TRUE(ran.entries.empty());
  EXPECT_TRUE(ran.visible);
}

}  // namespace

namespace {

// Cancel ends the program even when its call to the word processor fails.
TEST(Main, CancelEndsTheProgramEvenWhenItsRefreshFails) {
  FailFirst fail("Application.ScreenRefresh");
  const run_test::Ran ran = run_test::Run(Three({.button = ui::ScriptedAnswers::Button::Cancel}), &fail);
  EXPECT_EQ(ran.outcome.ending, run::Ending::Cancelled);
  EXPECT_FALSE(ran.escaped_host_error);
  EXPECT_EQ(ran.documents.size(), 1u);
  EXPECT_TRUE(ran.messages.empty());
}

}  // namespace

namespace {

// The sweep of leftovers deletes only entries it knows by name: one whose name cannot be read
// is kept, never taken for a leftover.
TEST(Main, SweepKeepsAnEntryWhoseNameCannotBeRead) {
  RunSetup s = Three();
  s.entries = {{"Signature", {0, 5}}, {"###xxx###yyy###zzz", {6, 10}}};
  FailFirst fail("AutoTextEntry.Name");
  const run_test::Ran ran = run_test::Run(s, &fail);
  EXPECT_EQ(ran.entries, (std::vector<std::string>{"Signature"}));
  EXPECT_EQ(ran.messages, (std::vector<std::string>{"3 Revisions found"}));
}

}  // namespace

namespace {

// Every way a run ends, and what the host's hook on Visible (where the result is saved) saw:
// the ending is known before the run makes the application visible again.
TEST(Main, OutcomeTellsHowTheRunEnded) {
  using run::Ending;
  struct Case {
    const char* name;
    RunSetup setup;
    const char* failing_member;  // the first call of this member fails, or nullptr
    Ending ending;
    std::vector<Ending> when_shown;
  };
  RunSetup not_running = Three();
  not_running.word_running = false;
  RunSetup no_document = Three();
  no_document.open_document = false;
  RunSetup no_revisions = Three();
  no_revisions.fixture = "No changes in here.¶";
  RunSetup answered_no = Three({.search_from_beginning = false, .answer = ui::vbNo});
  answered_no.start = answered_no.end = 70;
  const Case cases[] = {
      {"result", Three(), nullptr, Ending::ResultMade, {Ending::ResultMade}},
      {"not running", not_running, nullptr, Ending::NoWordProcessor, {}},
      {"no document", no_document, nullptr, Ending::NoDocument, {}},
      {"no revisions", no_revisions, nullptr, Ending::NoRevisions, {}},
      {"cancel", Three({.button = Answers::Button::Cancel}), nullptr, Ending::Cancelled, {}},
      {"no working copy", Three(), "Documents.Add", Ending::NoWorkingCopy, {Ending::NoWorkingCopy}},
      {"answered no", answered_no, nullptr, Ending::AnsweredNo, {Ending::AnsweredNo}},
  };
  for (const Case& c : cases) {
    FailFirst fail(c.failing_member != nullptr ? c.failing_member : "");
    const run_test::Ran ran = run_test::Run(c.setup, &fail);
    EXPECT_EQ(ran.outcome.ending, c.ending) << c.name;
    EXPECT_EQ(ran.endings_when_shown, c.when_shown) << c.name;
    EXPECT_FALSE(ran.outcome.print_failed) << c.name;
  }
}

}  // namespace
