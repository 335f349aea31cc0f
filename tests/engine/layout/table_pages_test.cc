// Tables on pages as LibreOffice 7.4 sets them from other producers' files: the rule between
// two rows, header rows and the heading kept with them going on with the first lines of the
// row after them, cells whose widths the file leaves out, tables as wide as a share of the
// column. Pinned fonts: Liberation Serif for Times New Roman, the font of text that names none
// (pinned_fonts.h).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/layout/pinned_fonts.h"
#include "engine/layout/text_layout.h"
#include "engine/ooxml/docx_builder.h"
#include "engine/ooxml/docx_reader.h"

namespace engine::layout {
namespace {

constexpr char kSerif[] = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";

// `body` on pages `height` twips tall and 6000 wide with 720-twip margins, in a package without
// styles: 10 pt Times New Roman, single lines of 230 twips.
std::unique_ptr<TextLayout> Layout(const std::string& body, int height = 15840) {
  const std::string sect = "<w:sectPr><w:pgSz w:w=\"6000\" w:h=\"" + std::to_string(height) +
                           "\"/><w:pgMar w:top=\"720\" w:right=\"720\" w:bottom=\"720\" w:left=\"720\" "
                           "w:header=\"0\" w:footer=\"0\" w:gutter=\"0\"/></w:sectPr>";
  auto read = ooxml::ReadDocxBytes(test_docx::Zip(test_docx::Parts(body + sect)), "table.docx");
  EXPECT_TRUE(read.ok());
  auto layout = std::make_unique<TextLayout>();
  if (read.ok()) layout->Rebuild(*read.document);
  return layout;
}

std::string Para(const std::string& text, const std::string& ppr = "") {
  return "<w:p><w:pPr>" + ppr + "</w:pPr><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

// A row of cells each holding `texts[i]`, `cell_xml` in every w:tcPr, `row_xml` in its w:trPr.
std::string Row(const std::vector<std::string>& texts, const std::string& cell_xml = "", const std::string& row_xml = "",
                const std::string& width = "2000") {
  std::string out = "<w:tr><w:trPr>" + row_xml + "</w:trPr>";
  for (const auto& t : texts)
    out += "<w:tc><w:tcPr><w:tcW w:w=\"" + width + "\" w:type=\"dxa\"/>" + cell_xml + "</w:tcPr>" + Para(t) + "</w:tc>";
  return out + "</w:tr>";
}

std::string Table(const std::string& tbl_pr, const std::string& grid, const std::string& rows) {
  return "<w:tbl><w:tblPr>" + tbl_pr + "</w:tblPr>" + grid + rows + "</w:tbl>";
}

TEST(TablePagesTest, TheRuleBetweenRowsIsTheWiderOfTheUpperRowsBottomAndTheLowerRowsTop) {
  REQUIRE_FONT_FILE(kSerif);
  // LibreOffice writes each cell's bottom border (w:sz 4: half a point, 10 twips) and no top
  // border below the first row: the rule under a row takes room before the next one.
  const std::string grid = "<w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid>";
  const std::string bottom = "<w:tcBorders><w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"0\"/></w:tcBorders>";
  const std::string thick_top = "<w:tcBorders><w:top w:val=\"single\" w:sz=\"16\" w:space=\"0\"/></w:tcBorders>";
  auto row_pitch = [&](const std::string& first, const std::string& second) {
    const auto layout = Layout(Table("", grid, Row({"One"}, first) + Row({"Two"}, second)));
    double one = -1, two = -1;
    for (const auto& ln : layout->Pages().front().lines) {
      if (ln.table_depth == 0 || ln.height <= 0) continue;
      (one < 0 ? one : two) = ln.y;
    }
    return two - one;
  };
  const double plain = row_pitch("", "");
  EXPECT_NEAR(row_pitch(bottom, ""), plain + 10, 0.5) << "the upper row's bottom border";
  EXPECT_NEAR(row_pitch("", thick_top), plain + 40, 0.5) << "the lower row's top border";
  EXPECT_NEAR(row_pitch(bottom, thick_top), plain + 40, 0.5) << "the wider of the two, once";
}

TEST(TablePagesTest, HeaderRowsAndTheHeadingBeforeThemGoOnWithTheFirstLinesOfTheNextRow) {
  REQUIRE_FONT_FILE(kSerif);
  // A page of 2640 twips between its margins (11 lines of 230); 7 lines of text, a heading
  // kept with the table, a header row and a row whose cells keep 100 twips above and below
  // their text. The heading (230) and the header row (100 + 230 + 100) fit under the text, the
  // first line of the next row (430 more) does not: all three go to page 2 together, as
  // LibreOffice sets them.
  std::string body;
  for (int i = 0; i < 7; ++i) body += Para("Line " + std::to_string(i + 1));
  body += Para("Heading", "<w:keepNext/>");
  const std::string margins = "<w:tblCellMar><w:top w:w=\"100\" w:type=\"dxa\"/><w:bottom w:w=\"100\" w:type=\"dxa\"/>"
                              "</w:tblCellMar>";
  body += Table(margins, "<w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>",
                Row({"Head A", "Head B"}, "", "<w:tblHeader/>") + Row({"Body one", "Body two"}));
  body += Para("After");
  const auto layout = Layout(body, 2640 + 1440);
  ASSERT_GE(layout->PageCount(), 2);
  // "Heading" starts after seven lines of "Line n" and their marks.
  Pos heading = 0;
  for (int i = 0; i < 7; ++i) heading += static_cast<Pos>(std::string("Line 1").size()) + 1;
  EXPECT_EQ(layout->PageOf(heading), 2) << "the heading goes with its table";
  EXPECT_EQ(layout->PageOf(heading + 8), 2) << "the header row goes with the row after it";
  EXPECT_EQ(layout->PageOf(heading - 2), 1);
}

TEST(TablePagesTest, CellsWithoutWidthsShareTheColumnAndPercentTablesScaleTheirGrid) {
  REQUIRE_FONT_FILE(kSerif);
  // The usable width is 6000 - 1440 = 4560 twips.
  struct Case {
    const char* name;
    std::string table;
    double cell_width;  // of each of the three cells' lines
  } cases[] = {
      // AbiWord writes no grid and cells of width 0.
      {"no grid, cells of width 0",
       Table("", "", Row({"one two", "three", "four"}, "", "", "0")), 4560.0 / 3},
      // The docx package writes a grid wider than the page with a width of 100%.
      {"100% over a grid of 3 x 2000",
       Table("<w:tblW w:w=\"5000\" w:type=\"pct\"/>",
             "<w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>",
             Row({"a", "b", "c"})),
       4560.0 / 3},
      {"50% over a grid of 3 x 2000",
       Table("<w:tblW w:w=\"2500\" w:type=\"pct\"/>",
             "<w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>",
             Row({"a", "b", "c"})),
       4560.0 / 6},
  };
  for (const auto& c : cases) {
    const auto layout = Layout(c.table);
    int cells = 0;
    for (const auto& ln : layout->Pages().front().lines) {
      if (ln.table_depth == 0 || ln.height <= 0) continue;
      ++cells;
      // The line box is the cell less its margins of 108 twips on either side.
      EXPECT_NEAR(ln.width, c.cell_width - 216, 1) << c.name;
    }
    EXPECT_EQ(cells, 3) << c.name << ": one line in each cell";
  }
}

}  // namespace
}  // namespace engine::layout
