// Places of the office's text (paragraph, offset) as positions of the snapshot's main story:
// paragraphs of table cells and row ends count as the engine counts them.

#include "host/libreoffice/position.h"

#include <gtest/gtest.h>

#include "engine/model/testing/fixture.h"
#include "engine/model/text.h"

namespace {

using host::libreoffice::EnginePosition;
using host::libreoffice::TextPlace;

struct Case {
  const char* name;
  TextPlace place;
  const char* text_after;  // the snapshot's text from the position, a few characters
};

TEST(EnginePosition, CountsParagraphsCellsAndRowEnds) {
  const auto doc = engine::model::ParseFixture("Alpha¶[Tone¤two¤¦three¤four¤¦]After [+Bob:new] text¶");
  const Case cases[] = {
      {"start", {0, 0, true}, "Alpha"},
      {"inside the first paragraph", {0, 2, true}, "pha"},
      {"first cell", {1, 0, true}, "one"},
      {"second cell, inside", {2, 1, true}, "wo"},
      {"second row, first cell (the first row's end counted)", {4, 0, true}, "three"},
      {"second row, second cell", {5, 2, true}, "ur"},
      {"after the table (the second row's end counted)", {7, 6, true}, "new"},
      {"an offset past the paragraph stops at its mark", {0, 99, true}, "\r"},
      {"outside the main text", {3, 2, false}, "Alpha"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pos = EnginePosition(doc, c.place);
    const std::u16string want = engine::model::Utf8ToUtf16(c.text_after);
    EXPECT_EQ(doc.main.Text(pos, pos + static_cast<engine::model::Pos>(want.size())), want);
  }
  // A paragraph beyond the last: the final paragraph mark.
  EXPECT_EQ(EnginePosition(doc, {.paragraph = 40, .offset = 0}), doc.main.Length() - 1);
}

// Places counted by the office's line ends: one for each paragraph end, cell end and line break
// before the place in its text (the body, or one cell), none for a row end.
TEST(EnginePosition, CountsTheOfficesLineEndsInTheBodyOrInACell) {
  const auto doc = engine::model::ParseFixture(
      "[Tlead¤x¤¦]Alpha↵line two¶[Tone¤tw↵o¤¦three¶more¤four¤¦]After [+Bob:new] text¶[Tsecond¤[Tin¤¦]¤¦]End¶");
  const auto lines = [](std::int32_t n, std::int32_t offset, std::int32_t table = -1, std::int32_t row = 0,
                        std::int32_t column = 0) {
    return TextPlace{.offset = offset, .by_lines = true, .lines = n, .table = table, .row = row, .column = column};
  };
  const Case cases[] = {
      {"the body's start, after the table that opens it", lines(0, 0), "Alpha"},
      {"after a line break: the same paragraph", lines(1, 6), "line two"},
      {"after a table: its cells' ends counted, its rows' not", lines(8, 6), "new"},
      {"after two tables, the second nested", lines(12, 0), "End"},
      {"the first table's second cell", lines(0, 0, 0, 0, 1), "x"},
      {"a cell of the second table", lines(0, 1, 1, 0, 1), "w"},
      {"after a line break in a cell", lines(1, 3, 1, 0, 1), "o"},
      {"a cell's second paragraph", lines(1, 2, 1, 1, 0), "re"},
      {"the cell that holds a nested table", lines(0, 0, 2, 0, 1), "in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pos = EnginePosition(doc, c.place);
    const std::u16string want = engine::model::Utf8ToUtf16(c.text_after);
    EXPECT_EQ(doc.main.Text(pos, pos + static_cast<engine::model::Pos>(want.size())), want);
  }
  // A cell the snapshot does not have: the start.
  EXPECT_EQ(EnginePosition(doc, lines(0, 0, 5, 0, 0)), 0);
}

}  // namespace
