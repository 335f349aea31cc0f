// Every host call of a run, failed in turn: each run still ends normally, and where the fault hit
// while the accumulator held collected text, the result still holds all of it.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/model/testing/fixture.h"
#include "engine/model/testing/stories.h"
#include "run/harness.h"

namespace {

using run_test::RunSetup;

// A few pages with every kind of revision: insertions, deletions, a formatting change, a
// revision holding a paragraph mark, changes in two cells of a table row, an undated one.
const char* kEveryKind =
    "Start of the document.¶"
    "One [+Alice@2001-12-21T10:00:00:inserted] and [-Bob@2001-12-21T11:00:00:deleted] words.¶"
    "A [~Carol@2001-12-21T12:00:00:[*bold]] change here.¶"
    "Split [+Alice@2001-12-21T13:00:00:here¶and] there.¶"
    "[TCell [+Bob@2001-12-21T14:00:00:one]¤Cell [-Alice@2001-12-21T14:30:00:two]¤¦]"
    "Plain paragraph one.¶Plain paragraph two.¶Plain paragraph three.¶"
    "Last [+Dave:undated] one.¶";

// Records the member names of a run without failing any.
class Trace : public run_test::Probe {
 public:
  void BeforeCall(std::int64_t, const char* member) override { members.emplace_back(member); }
  std::vector<std::string> members;
};

// Fails the k-th host call, noting what the accumulator held just before.
class FailAt : public run_test::Probe {
 public:
  explicit FailAt(std::int64_t k) : k_(k) {}
  void BeforeCall(std::int64_t index, const char* member) override {
    if (index != k_) return;
    failed_member = member;
    if (peek != nullptr) held = peek->AccumulatedText();
    throw host::Error(host::kErrCommandFailed, "injected fault");
  }
  run_test::Peek* peek = nullptr;
  std::string failed_member;
  std::string held;

 private:
  std::int64_t k_;
};

struct SweepCase {
  const char* name;
  ui::ScriptedAnswers answers;
  bool stories = false;  // a footnote and a header with changes too
};
void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.name; }

class FaultSweep : public testing::TestWithParam<SweepCase> {};

TEST_P(FaultSweep, EveryRunEndsNormallyAndKeepsWhatWasCollected) {
  RunSetup setup;
  setup.fixture = kEveryKind;
  if (GetParam().stories) {
    engine::model::Document doc = engine::model::ParseFixture(kEveryKind);
    engine::model::AddNote(doc, 3, 1, false, "A [+Eve@2001-12-22T09:00:00:new] note.¶[TA¤[-Eve:b]¤¦]¶");
    engine::model::AddHeaderFooter(doc, "word/header1.xml", "default", "[+Fay@2001-12-23T09:00:00:New] header¶");
    setup.document = std::move(doc);
  }
  setup.start = setup.end = 5;
  setup.answers = GetParam().answers;
  setup.units_per_line = 24;
  setup.lines_per_page = 4;

  Trace trace;
  const run_test::Ran clean = run_test::Run(setup, &trace);
  ASSERT_EQ(clean.outcome.ending, run::Ending::ResultMade);
  if (GetParam().stories && GetParam().answers.element != ui::Element::Pages) {
    ASSERT_NE(clean.result_text.find("Footnote 1: Page 1"), std::string::npos) << clean.result_text;
    ASSERT_NE(clean.result_text.find("Header (page 1): Page 1"), std::string::npos) << clean.result_text;
  }
  const std::int64_t n = clean.calls;
  ASSERT_GT(n, 100);
  RecordProperty("host_calls", std::to_string(n));
  // The assembly of the result begins with emptying the working copy: faults from there on
  // may leave the result without the collected text (its insertion is one call).
  std::int64_t assembly = n;
  for (std::int64_t i = n - 1; i >= 0; --i)
    if (trace.members[static_cast<std::size_t>(i)] == "Range.Delete") {
      assembly = i + 1 - 2;  // Documents.Item, Document.Content, Range.Delete
      break;
    }

  int checked = 0;
  for (std::int64_t k = 1; k <= n; ++k) {
    FailAt fault(k);
    const run_test::Ran ran = run_test::Run(setup, &fault, &fault.peek);
    SCOPED_TRACE("fault at call " + std::to_string(k) + " " + fault.failed_member);
    ASSERT_FALSE(ran.escaped_host_error);
    ASSERT_NE(ran.outcome.ending, run::Ending::Running);
    ASSERT_NE(ran.outcome.ending, run::Ending::Cancelled);
    if (k >= assembly || ran.documents.empty()) continue;
    // The accumulator's text ends with its final paragraph mark; appended pieces come before it.
    std::string held = fault.held;
    if (!held.empty() && held.back() == '\r') held.pop_back();
    if (held.empty()) continue;
    ++checked;
    EXPECT_EQ(ran.result_text.compare(0, held.size(), held), 0)
        << "held:   " << held << "\nresult: " << ran.result_text;
  }
  EXPECT_GT(checked, 0);
  RecordProperty("prefix_checks", std::to_string(checked));
}

INSTANTIATE_TEST_SUITE_P(Runs, FaultSweep,
                         testing::Values(SweepCase{"ParagraphsSeveral", {}},
                                         SweepCase{"SentencesOnePerRevision",
                                                   {.element = ui::Element::Sentences, .several_per_element = false}},
                                         SweepCase{"Pages", {.element = ui::Element::Pages}},
                                         SweepCase{"LinesWithStories",
                                                   {.element = ui::Element::Lines, .several_per_element = false}, true},
                                         SweepCase{"PagesWithStories", {.element = ui::Element::Pages}, true}),
                         [](const testing::TestParamInfo<SweepCase>& info) { return info.param.name; });

}  // namespace
