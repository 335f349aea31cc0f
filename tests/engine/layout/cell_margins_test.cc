// Cell margins (w:tblCellMar of a table or its style, w:tcMar of a cell) set where a cell's
// text stands and how tall its row is. Pinned fonts: Liberation Serif for Times New Roman
// (pinned_fonts.h).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/layout/pinned_fonts.h"
#include "engine/layout/text_layout.h"
#include "engine/ooxml/docx_builder.h"
#include "engine/ooxml/docx_reader.h"

namespace engine::layout {
namespace {

constexpr char kSerif[] = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";

struct CellLine {
  double x, width, y;
  int page;
};

// The lines of a table of two rows of one 3000-twip cell (page margins 1440), each cell one
// paragraph "word word ..."; the table's w:tblPr holds `tbl_xml`, the first cell's w:tcPr
// `tc_xml`, and the package has a table style "Grid" with `style_xml` in its w:tblPr. `before`:
// the body's content before the table.
std::vector<CellLine> Lines(const std::string& tbl_xml, const std::string& tc_xml, const std::string& style_xml = "",
                            const std::string& before = "") {
  std::string words;
  for (int i = 0; i < 12; ++i) words += "word ";
  const std::string run = "<w:r><w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\"/></w:rPr><w:t>" +
                          words + "</w:t></w:r>";
  std::string rows;
  for (int r = 0; r < 2; ++r)
    rows += "<w:tr><w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/>" + (r == 0 ? tc_xml : "") + "</w:tcPr><w:p>" +
            run + "</w:p></w:tc></w:tr>";
  auto parts = test_docx::Parts(before + "<w:tbl><w:tblPr><w:tblStyle w:val=\"Grid\"/>" + tbl_xml +
                                    "</w:tblPr><w:tblGrid><w:gridCol w:w=\"3000\"/></w:tblGrid>" + rows +
                                    "</w:tbl><w:p/><w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" "
                                    "w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" "
                                    "w:footer=\"720\" w:gutter=\"0\"/></w:sectPr>",
                                "<Relationship Id=\"rIdStyles\" Type=\"http://schemas.openxmlformats.org/"
                                "officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>");
  parts["word/styles.xml"] = "<?xml version=\"1.0\"?><w:styles " + std::string(test_docx::kW) +
                             "><w:style w:type=\"table\" w:styleId=\"Grid\"><w:name w:val=\"Grid\"/><w:tblPr>" +
                             style_xml + "</w:tblPr></w:style></w:styles>";
  auto read = ooxml::ReadDocxBytes(test_docx::Zip(parts), "margins.docx");
  EXPECT_TRUE(read.ok());
  if (!read.ok()) return {};
  TextLayout layout;
  layout.Rebuild(*read.document);
  std::vector<CellLine> out;
  for (const auto& pg : layout.Pages())
    for (const auto& ln : pg.lines)
      if (ln.table_depth > 0 && ln.width > 0) out.push_back({ln.x, ln.width, ln.y, pg.number});
  return out;
}

std::string Mar(const char* element, int top, int left, int bottom, int right) {
  auto side = [](const char* name, int w) {
    return "<w:" + std::string(name) + " w:w=\"" + std::to_string(w) + "\" w:type=\"dxa\"/>";
  };
  return "<w:" + std::string(element) + ">" + side("top", top) + side("left", left) + side("bottom", bottom) +
         side("right", right) + "</w:" + element + ">";
}

TEST(CellMarginsTest, TextStandsInsideTheMarginsInEffect) {
  REQUIRE_FONT_FILE(kSerif);
  struct Case {
    const char* name;
    std::string tbl, tc, style;
    double left, right, top;  // the first cell's margins
  } cases[] = {
      {"default: 108 left and right", "", "", "", 108, 108, 0},
      {"the table's (LibreOffice writes 55 all round)", Mar("tblCellMar", 55, 55, 55, 55), "", "", 55, 55, 55},
      {"the style's", "", "", Mar("tblCellMar", 0, 20, 0, 40), 20, 40, 0},
      {"the table's over its style's", Mar("tblCellMar", 0, 55, 0, 55), "", Mar("tblCellMar", 0, 20, 0, 40), 55, 55, 0},
      {"the cell's over the table's", Mar("tblCellMar", 55, 55, 55, 55), Mar("tcMar", 200, 400, 0, 300), "", 400, 300, 200},
  };
  for (const auto& c : cases) {
    const std::vector<CellLine> lines = Lines(c.tbl, c.tc, c.style);
    ASSERT_GE(lines.size(), 2u) << c.name;
    EXPECT_NEAR(lines.front().x, 1440 + c.left, 0.5) << c.name;
    EXPECT_NEAR(lines.front().width, 3000 - c.left - c.right, 0.5) << c.name;
    EXPECT_NEAR(lines.front().y, 1440 + c.top, 0.5) << c.name;
  }
  // The margins below and above a row's text make the row taller.
  const std::vector<CellLine> plain = Lines("", ""), padded = Lines(Mar("tblCellMar", 100, 108, 150, 108), "");
  ASSERT_EQ(plain.size(), padded.size());
  EXPECT_NEAR(padded.back().y - plain.back().y, 100 + 150 + 100, 0.5) << "the second row starts lower";
}

// A row that does not fit above the page's bottom goes on the next page whole when no line of it
// fits there with the cell's bottom margin below it (LibreOffice's 55 twips move a row that
// Word's default of none would split).
TEST(CellMarginsTest, ARowSplitsOnlyWhereItsBottomMarginStillFits) {
  REQUIRE_FONT_FILE(kSerif);
  // An exact line of 12660 twips puts the table's top at 14100, 300 twips above the page's
  // bottom: room for a first line of 11 pt text (about 253 twips), not for it and 200 more.
  const std::string before =
      "<w:p><w:pPr><w:spacing w:line=\"12660\" w:lineRule=\"exact\" w:after=\"0\"/></w:pPr></w:p>";
  struct Case {
    const char* name;
    int bottom;
    int first_page;  // of the first row's first line
  } cases[] = {{"no bottom margin: the row splits", 0, 1}, {"a bottom margin of 200: the row moves", 200, 2}};
  for (const auto& c : cases) {
    const std::vector<CellLine> lines = Lines(Mar("tblCellMar", 0, 108, c.bottom, 108), "", "", before);
    ASSERT_FALSE(lines.empty()) << c.name;
    EXPECT_EQ(lines.front().page, c.first_page) << c.name;
    for (const CellLine& ln : lines) {
      if (ln.page == 1) {
        EXPECT_LE(ln.y, 14400 - c.bottom) << c.name;
      }
    }
  }
}

}  // namespace
}  // namespace engine::layout
