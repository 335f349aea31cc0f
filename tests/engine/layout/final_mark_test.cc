// The story's final paragraph mark where the file has none: a body that ends with a table (as
// libraries write it) still ends its story with a mark, which sets no page of its own.
// Pinned fonts: Liberation Serif for Times New Roman (pinned_fonts.h).

#include <gtest/gtest.h>

#include <string>

#include "engine/layout/pinned_fonts.h"
#include "engine/layout/text_layout.h"
#include "engine/ooxml/docx_builder.h"
#include "engine/ooxml/docx_reader.h"

namespace engine::layout {
namespace {

// A table of one-line rows in Times New Roman 13 pt on Letter with 1 inch margins, then `tail`.
int Pages(int rows, const std::string& tail) {
  std::string body = "<w:tbl><w:tblPr><w:tblW w:w=\"4000\" w:type=\"dxa\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"4000\"/>"
                     "</w:tblGrid>";
  for (int i = 0; i < rows; ++i)
    body += "<w:tr><w:tc><w:tcPr><w:tcW w:w=\"4000\" w:type=\"dxa\"/></w:tcPr><w:p><w:r><w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\"/>"
            "<w:sz w:val=\"26\"/></w:rPr><w:t>Row " + std::to_string(i) + "</w:t></w:r></w:p></w:tc></w:tr>";
  body += "</w:tbl>" + tail +
          "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" "
          "w:left=\"1440\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/></w:sectPr>";
  auto read = ooxml::ReadDocxBytes(test_docx::Zip(test_docx::Parts(body)), "table.docx");
  EXPECT_TRUE(read.ok());
  if (!read.ok()) return 0;
  TextLayout layout;
  layout.Rebuild(*read.document);
  return layout.PageCount();
}

// 43 rows fill the page to within a line. LibreOffice 7.4 keeps such a document on one page; an
// empty paragraph that the file has after the table does not fit and takes a page of its own,
// there and in Word.
TEST(FinalMarkTest, AMarkTheFileDoesNotHaveSetsNoPageOfItsOwn) {
  REQUIRE_PINNED_FONTS();
  EXPECT_EQ(Pages(43, ""), 1);
  EXPECT_EQ(Pages(43, "<w:p/>"), 2);
  EXPECT_EQ(Pages(44, ""), 2);  // a row that does not fit still goes to the next page
}

}  // namespace
}  // namespace engine::layout
