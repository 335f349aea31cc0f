/*
 * Checks two queries against fixtures opened in an embedded host: the page number, which also
 * collapses the selection to its start, and the revision count, which must leave the selection
 * alone. A test builds a Doc, sets character positions through it and passes its application
 * object to the query.
 */
#include <gtest/gtest.h>

#include "engine/model/testing/fixture.h"
#include "host/embedded/embedded_host.h"
#include "selection/selection_queries.h"

namespace {

struct Doc {
  explicit Doc(const char* fixture, int units_per_line = 10, int lines_per_page = 2)
      : wp({.layout = host::embedded::FixedMetricLayout(units_per_line, lines_per_page)}) {
    wp.Open(engine::model::ParseFixture(fixture), "/tmp/Work.docx");
    app = wp.Application();
  }
  void Select(std::int32_t start, std::int32_t end) {
    app.Selection().SetStart(start);
    app.Selection().SetEnd(end);
  }
  host::embedded::EmbeddedHost wp;
  host::Application app;
};

TEST(CurrentPageNumber, PageOfTheStartAndCollapses) {
  // 10 units to a line, 2 lines to a page: page 3 is [40, 60), page 4 [60, 80).
  Doc d("aaaaaaaaaabbbbbbbbbbccccccccccddddddddddeeeeeeeeeeffffffffffgggggggggghhhhhhhhhh¶");
  // The range covers two pages; position 55 is on page 3 and 65 on page 4, so only the start may
  // decide.
  d.Select(55, 65);
  EXPECT_EQ(selection::CurrentPageNumber(d.app), 3);
  EXPECT_EQ(d.app.Selection().Start(), 55);
  EXPECT_EQ(d.app.Selection().End(), 55);
  d.Select(62, 62);
  EXPECT_EQ(selection::CurrentPageNumber(d.app), 4);
  EXPECT_EQ(d.app.Selection().Start(), 62);
}

TEST(CountRevisionsInSelection, InsertionsAndDeletionsWhollyInside) {
  // x0 [+a]1 x2 [~b]3 x4 [+c]5 x6 [-dd]7-8 x9
  Doc d("x[+A:a]x[~B:b]x[+C:c]x[-D:dd]x¶", 40, 10);
  struct Case {
    const char* name;
    std::int32_t start, end, count;
  } cases[] = {
      {"two insertions and a formatting change, a deletion overlapping the end", 1, 8, 2},
      {"the deletion wholly", 7, 9, 1},
      {"no revisions", 0, 1, 0},
      {"bounds inclusive", 1, 2, 1},
  };
  for (const Case& c : cases) {
    d.Select(c.start, c.end);
    EXPECT_EQ(selection::CountRevisionsInSelection(d.app), c.count) << c.name;
    EXPECT_EQ(d.app.Selection().Start(), c.start) << c.name;
    EXPECT_EQ(d.app.Selection().End(), c.end) << c.name;
  }
  // Only those that start inside the range a walk visits.
  d.Select(0, 10);
  EXPECT_EQ(selection::CountRevisionsInSelection(d.app), 3);
  // The given range is counted instead of the selection, which is still [0, 10): only the
  // insertion at 5 lies in [2, 7).
  EXPECT_EQ(selection::CountRevisionsInSelection(d.app, d.app.ActiveDocument().Range({.Start = 2, .End = 7})), 1);
}

}  // namespace
