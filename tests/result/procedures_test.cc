/*
 * Runs the summary procedures against an embedded host and compares the stored accumulator entry,
 * the selection and the view state with expected values. Each test builds its own bench: a host
 * with one open document, a clock fixed at one moment and the references the procedures take.
 * StartSummary has to come before AppendRevisionNote, which adds to the entry the former stored.
 * Entries are compared as dumps that show formatting as well as text.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "engine/model/testing/dump.h"
#include "engine/model/testing/fixture.h"
#include "host/embedded/embedded_host.h"
#include "result/result.h"
#include "ui/scripted_user.h"

namespace {

using accumulator::AccumulatorEntry;

// Layout is set by units per line and lines per page, so a test can choose the page on which a
// revision falls.
struct Bench {
  explicit Bench(const char* fixture = "Alpha [+Bob@2001-12-21T14:05:09:new] beta.¶", int units_per_line = 30,
                 int lines_per_page = 6)
      : wp({.layout = host::embedded::FixedMetricLayout(units_per_line, lines_per_page)}),
        clock(ui::MakeTm(2001, 12, 21, 14, 5, 9)) {
    // German date format, which the expected strings below rely on.
    std::setlocale(LC_TIME, "de_DE.UTF-8");
    wp.Open(engine::model::ParseFixture(fixture), "/tmp/Report.docx", {.Start = 6, .End = 6});
    app = wp.Application();
    refs = {app, app.Documents(), app.NormalTemplate().AutoTextEntries()};
  }
  std::string Entry() const { return engine::model::Dump(wp.Entry(AccumulatorEntry)); }

  // Declared before the members that refer to it, so it is destroyed after them.
  host::embedded::EmbeddedHost wp;
  ui::ManualClock clock;
  host::Application app;
  accumulator::Refs refs;
};

TEST(StartSummary, StoresTheBoxedHeading) {
  Bench b;
  result::StartSummary(b.refs, "/tmp/Report.docx", b.clock);
  EXPECT_EQ(b.Entry(),
            "{align=center border=tlbr}[^b sz=22:/tmp/Report.docx¶]\n"
            "{align=center border=tlbr}[^b sz=22:This summary of changes has been prepared on 21.12.2001 at "
            "14:05:09  with the help of the Mirabend 1.0¶]\n"
            "{align=center}[^b sz=22:¶]\n");
  EXPECT_EQ(b.app.ActiveDocument().FullName(), "/tmp/Report.docx");
  EXPECT_EQ(b.app.Selection().Start(), 6);
  // A count of one shows that no helper document was left open.
  EXPECT_EQ(b.wp.DocumentNames().size(), 1u);
}

TEST(StartSummary, EmptyFullNameLeavesTheFirstParagraphEmpty) {
  Bench b;
  result::StartSummary(b.refs, "", b.clock);
  // rfind at position 0 tests for a prefix, so the rest of the entry is left unchecked here.
  EXPECT_EQ(b.Entry().rfind("{align=center border=tlbr}[^b sz=22:¶]\n", 0), 0u) << b.Entry();
}

TEST(AppendRevisionNote, AppendsPageAuthorAndDateBoldUnderlined) {
  Bench b;
  result::StartSummary(b.refs, "/tmp/Report.docx", b.clock);
  // Items are counted from 1; the fixture holds a single revision.
  host::Revision rev = b.app.ActiveDocument().Range().Revisions().Item(1);
  b.app.Selection().SetStart(6);
  b.app.Selection().SetEnd(9);
  result::AppendRevisionNote(b.refs, rev);
  const std::string entry = b.Entry();
  EXPECT_NE(entry.find("{align=center}[^b !strike u=single sz=22:Page 1   Bob   21.12.2001 14:05:09][^b sz=22:¶]"),
            std::string::npos)
      << entry;
  // The working copy's selection is collapsed to its former start.
  EXPECT_EQ(b.app.Selection().Start(), 6);
  EXPECT_EQ(b.app.Selection().End(), 6);
  EXPECT_EQ(b.wp.DocumentNames().size(), 1u);
}

TEST(AppendRevisionNote, WritesPagesOfTwoDigitsAndEmptyAuthors) {
  // 10 units to a line, 1 line to a page: the revision starts on page 12.
  std::string text(110, 'x');
  text += "[+:y]¶";
  Bench b(text.c_str(), 10, 1);
  result::StartSummary(b.refs, "", b.clock);
  host::Revision rev = b.app.ActiveDocument().Range().Revisions().Item(1);
  b.app.Selection().SetStart(110);
  b.app.Selection().SetEnd(111);
  result::AppendRevisionNote(b.refs, rev);
  // Three spaces follow the page and three the author. With author and date both empty, six
  // remain.
  EXPECT_NE(b.Entry().find(":Page 12      ]"), std::string::npos) << b.Entry();
}

TEST(ApplyRevisionViewSettings, FixesTheDisplayAndLeavesTheRevisions) {
  Bench b;
  // Tracking is switched on first so that the check for false below proves a change.
  b.app.ActiveDocument().SetTrackRevisions(true);
  const std::string before = engine::model::Dump(b.wp.Model("/tmp/Report.docx"));
  // The second run shows that repeating the call gives the same state, with one more repagination
  // per run.
  for (int run = 0; run < 2; ++run) {
    result::ApplyRevisionViewSettings(b.app);
    const host::embedded::DocumentState state = b.wp.State("/tmp/Report.docx");
    EXPECT_FALSE(state.track_revisions);
    EXPECT_TRUE(state.print_revisions);
    EXPECT_TRUE(state.show_revisions);
    EXPECT_FALSE(state.show_field_codes);
    EXPECT_TRUE(state.show_paragraphs);
    EXPECT_TRUE(state.show_spaces);
    EXPECT_EQ(state.repaginate_calls, run + 1);
    EXPECT_EQ(b.wp.AppState().options, (engine::model::RevisionMarkOptions{3, 2, 1, 6, 4, 0, 3, 0}));
  }
  EXPECT_EQ(engine::model::Dump(b.wp.Model("/tmp/Report.docx")), before);
}

}  // namespace
