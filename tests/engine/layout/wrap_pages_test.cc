// Text beside anchored objects across pages, as LibreOffice 7.4 sets it: a wrapped paragraph
// that goes on to the next page takes the whole column there, and a text box sized to its text
// is as tall as its text. Pinned fonts: Liberation Serif for Times New Roman, the font of text
// that names none (pinned_fonts.h).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/layout/pinned_fonts.h"
#include "engine/layout/text_layout.h"
#include "engine/ooxml/docx_builder.h"
#include "engine/ooxml/docx_reader.h"

namespace engine::layout {
namespace {

constexpr char kSerif[] = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";

// One paragraph: `object` (a w:drawing) and then `words` words of text, 10 pt Times New Roman
// in lines of 230 twips, on pages 6000 wide with 720-twip margins (a column of 4560 twips).
std::unique_ptr<TextLayout> Layout(const std::string& object, int words, int height = 15840) {
  std::string text;
  for (int i = 0; i < words; ++i) text += "word ";
  const std::string body = "<w:p><w:r>" + object + "</w:r><w:r><w:t xml:space=\"preserve\">" + text +
                           "</w:t></w:r></w:p><w:sectPr><w:pgSz w:w=\"6000\" w:h=\"" + std::to_string(height) +
                           "\"/><w:pgMar w:top=\"720\" w:right=\"720\" w:bottom=\"720\" w:left=\"720\" w:header=\"0\" "
                           "w:footer=\"0\" w:gutter=\"0\"/></w:sectPr>";
  auto read = ooxml::ReadDocxBytes(test_docx::Zip(test_docx::Parts(body)), "wrap.docx");
  EXPECT_TRUE(read.ok());
  auto layout = std::make_unique<TextLayout>();
  if (read.ok()) layout->Rebuild(*read.document);
  return layout;
}

// A square-wrapped object at the column's left edge and the paragraph's top, `cx` x `cy` EMU
// (635 EMU to the twip), with `graphic` as its content.
std::string Anchored(long cx, long cy, const std::string& graphic = "") {
  return "<w:drawing><wp:anchor distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" behindDoc=\"0\">"
         "<wp:positionH relativeFrom=\"column\"><wp:align>left</wp:align></wp:positionH>"
         "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>0</wp:posOffset></wp:positionV>"
         "<wp:extent cx=\"" + std::to_string(cx) + "\" cy=\"" + std::to_string(cy) +
         "\"/><wp:wrapSquare wrapText=\"bothSides\"/><wp:docPr id=\"1\" name=\"Shape\"/><a:graphic><a:graphicData>" +
         graphic + "</a:graphicData></a:graphic></wp:anchor></w:drawing>";
}

TEST(WrapPagesTest, AWrappedParagraphGoesOnAtTheWholeWidthOfTheNextPage) {
  REQUIRE_FONT_FILE(kSerif);
  // 2640 twips between the margins: 11 rows of 230 beside a picture 2000 wide and 3000 tall,
  // which reaches past the page's foot. The twelfth row would stand beside it but does not fit:
  // on page 2, where the picture is not, it and the rows after it take the whole column.
  const auto layout = Layout(Anchored(2000 * 635, 3000 * 635), 150, 2640 + 1440);
  ASSERT_GE(layout->PageCount(), 2);
  const auto& first = layout->Pages()[0].lines;
  ASSERT_FALSE(first.empty());
  EXPECT_NEAR(first.front().width, 4560 - 2000, 1) << "beside the picture on page 1";
  const auto& second = layout->Pages()[1].lines;
  ASSERT_FALSE(second.empty());
  EXPECT_NEAR(second.front().width, 4560, 1) << "the row that went on to page 2";
  EXPECT_NEAR(second.front().x, 720, 1);
}

TEST(WrapPagesTest, ATextBoxSizedToItsTextIsAsTallAsItsText) {
  REQUIRE_FONT_FILE(kSerif);
  // A text box 2000 wide stated 2000 tall whose one line of text (230) with the default insets
  // (72 above and below) takes 374: beside it stand two rows, then the rest of the paragraph
  // takes the whole column. Sized as stated, nine rows would stand beside it.
  const std::string box = "<wps:wsp><wps:txbx><w:txbxContent><w:p><w:r><w:t>Box</w:t></w:r></w:p></w:txbxContent>"
                          "</wps:txbx><wps:bodyPr><a:spAutoFit/></wps:bodyPr></wps:wsp>";
  for (const bool fit : {true, false}) {
    std::string shape = box;
    if (!fit) shape.replace(shape.find("<a:spAutoFit/>"), 14, "");
    const auto layout = Layout(Anchored(2000 * 635, 2000 * 635, shape), 200);
    const auto& lines = layout->Pages().front().lines;
    ASSERT_GT(lines.size(), 10u);
    int beside = 0;
    for (const auto& ln : lines)
      if (ln.width < 4560 - 1) ++beside;
    EXPECT_EQ(beside, fit ? 2 : 9) << (fit ? "sized to its text" : "of its stated size");
  }
}

}  // namespace
}  // namespace engine::layout
