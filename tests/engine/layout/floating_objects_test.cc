// Anchored objects read from their XML, and the room they take from the text flow.

#include "engine/layout/floating_objects.h"

#include <gtest/gtest.h>

#include <string>

#include "support/model_from_xml.h"

namespace engine::layout {
namespace {

model::ObjectData Object(const std::string& xml) { return test_ooxml::ObjectFromXml(xml); }

std::optional<Floating> FloatingTable(const std::string& tbl_pr, double width, double height) {
  return ParseFloatingTable(test_ooxml::TableFromXml(tbl_pr), width, height);
}

// A DrawingML anchor of `cx` x `cy` EMU with the given attributes, position and wrap elements.
std::string Anchor(const std::string& attrs, const std::string& position, const std::string& wrap,
                   long cx = 1828800, long cy = 914400) {
  return "<w:drawing xmlns:w=\"w\" xmlns:wp=\"wp\" xmlns:wp14=\"wp14\" xmlns:mc=\"mc\"><wp:anchor " + attrs + ">" +
         position + "<wp:extent cx=\"" + std::to_string(cx) + "\" cy=\"" + std::to_string(cy) + "\"/>" + wrap +
         "<wp:docPr id=\"1\" name=\"Shape\"/></wp:anchor></w:drawing>";
}

const std::string kColumnLeft =
    "<wp:positionH relativeFrom=\"column\"><wp:align>left</wp:align></wp:positionH>"
    "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>0</wp:posOffset></wp:positionV>";
const std::string kColumnCenter =
    "<wp:positionH relativeFrom=\"column\"><wp:align>center</wp:align></wp:positionH>"
    "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>182880</wp:posOffset></wp:positionV>";
// Word 2010 writes a percentage for newer readers and an absolute offset for older ones.
const std::string kPagePercent =
    "<mc:AlternateContent><mc:Choice Requires=\"wp14\"><wp:positionH relativeFrom=\"page\">"
    "<wp14:pctPosHOffset>45500</wp14:pctPosHOffset></wp:positionH></mc:Choice><mc:Fallback>"
    "<wp:positionH relativeFrom=\"page\"><wp:posOffset>3536315</wp:posOffset></wp:positionH></mc:Fallback>"
    "</mc:AlternateContent><wp:positionV relativeFrom=\"page\"><wp:posOffset>0</wp:posOffset></wp:positionV>";

TEST(FloatingObjectsTest, RoomTakenFromTheFlowFollowsWrapSidesAndPosition) {
  // A Letter page with 1 inch margins: one column of 9360 twips at x 1440. The objects are
  // 2 x 1 inches (2880 x 1440 twips) unless said otherwise; 91440 EMU = 144 twips.
  const ColumnFrame frame;
  struct Case {
    const char* name;
    std::string xml;
    double flow_height;
  } cases[] = {
      {"top and bottom: height and both distances",
       Anchor("distT=\"91440\" distB=\"91440\" distL=\"0\" distR=\"0\" behindDoc=\"0\"", kColumnLeft,
              "<wp:wrapTopAndBottom/>"),
       1440 + 288},
      {"no wrap: in front of the text", Anchor("behindDoc=\"0\"", kColumnLeft, "<wp:wrapNone/>"), 0},
      {"behind the text", Anchor("behindDoc=\"1\"", kColumnLeft, "<wp:wrapNone/>"), 0},
      {"square with room on its right", Anchor("distR=\"114300\"", kColumnLeft, "<wp:wrapSquare wrapText=\"bothSides\"/>"),
       0},
      {"square, text only on its left where there is none",
       Anchor("distT=\"0\" distB=\"0\"", kColumnLeft, "<wp:wrapSquare wrapText=\"left\"/>"), 1440},
      {"square, nearly as wide as the column: under 1 inch beside it",
       Anchor("distR=\"114300\"", kColumnLeft, "<wp:wrapSquare wrapText=\"bothSides\"/>", 5080000), 1440},
      {"tight, centred with 2 inches each side", Anchor("", kColumnCenter, "<wp:wrapTight wrapText=\"bothSides\"/>", 2360930),
       0},
      {"square, placed by page percentage at the right edge",
       Anchor("distL=\"114300\"", kPagePercent, "<wp:wrapSquare wrapText=\"left\"/>", 4200000), 0},
  };
  for (const auto& c : cases) {
    const auto f = ParseFloating(Object(c.xml));
    ASSERT_TRUE(f.has_value()) << c.name;
    EXPECT_NEAR(FlowHeight(*f, frame), c.flow_height, 0.01) << c.name;
  }
}

TEST(FloatingObjectsTest, FloatingTablesTakeTheirAnchorsOffsetsOrAlignments) {
  // A 6000 x 1000 table on a Letter page with 1 inch margins (text area 1440 to 14400).
  const ColumnFrame frame;
  struct Case {
    const char* name;
    std::string tblpr;
    double left_in_column, top;  // top when its paragraph starts at 3000
  } cases[] = {
      {"below its paragraph, from the margin",
       "<w:tblpPr w:leftFromText=\"180\" w:vertAnchor=\"text\" w:horzAnchor=\"margin\" w:tblpX=\"828\" w:tblpY=\"35\"/>",
       828, 3035},
      {"no anchors: from the column and the margin", "<w:tblpPr w:tblpX=\"100\" w:tblpY=\"200\"/>", 100, 1640},
      {"alignments win over offsets",
       "<w:tblpPr w:vertAnchor=\"page\" w:horzAnchor=\"page\" w:tblpX=\"100\" w:tblpXSpec=\"right\" "
       "w:tblpY=\"500\" w:tblpYSpec=\"bottom\"/>",
       12240 - 6000 - 1440, 15840 - 1000},
      {"an inline vertical alignment keeps the offset",
       "<w:tblpPr w:vertAnchor=\"text\" w:tblpXSpec=\"center\" w:tblpY=\"-100\" w:tblpYSpec=\"inline\"/>",
       (9360 - 6000) / 2.0, 2900},
  };
  for (const auto& c : cases) {
    const auto f = FloatingTable("<w:tblPr>" + c.tblpr + "<w:tblW w:w=\"6000\" w:type=\"dxa\"/></w:tblPr>", 6000, 1000);
    ASSERT_TRUE(f.has_value()) << c.name;
    EXPECT_NEAR(LeftInColumn(*f, frame), c.left_in_column, 0.01) << c.name;
    EXPECT_NEAR(TopOnPage(*f, frame, 3000), c.top, 0.01) << c.name;
  }
  EXPECT_FALSE(FloatingTable("<w:tblPr><w:tblW w:w=\"6000\" w:type=\"dxa\"/></w:tblPr>", 6000, 1000))
      << "a table in the flow";
  // The distances from the text widen its area; it is wrapped square, so text may stand in a
  // side wide enough.
  const auto f = FloatingTable(
      "<w:tblPr><w:tblpPr w:leftFromText=\"180\" w:rightFromText=\"90\" w:topFromText=\"10\" "
      "w:bottomFromText=\"20\" w:vertAnchor=\"text\" w:tblpX=\"0\" w:tblpY=\"0\"/></w:tblPr>",
      6000, 1000);
  ASSERT_TRUE(f.has_value());
  const PageArea a = AreaAt(*f, frame, 3000);
  EXPECT_NEAR(a.top, 2990, 0.01);
  EXPECT_NEAR(a.bottom, 4020, 0.01);
  EXPECT_NEAR(a.left, 1440 - 180, 0.01);
  EXPECT_NEAR(a.right, 1440 + 6090, 0.01);
  EXPECT_FALSE(a.whole_width);
  EXPECT_TRUE(a.sides_open);
}

TEST(FloatingObjectsTest, PositionsAreReadFromEitherBranchAndAlignmentWins) {
  const ColumnFrame frame;
  // 45.5 % of the page's 12240 twips from its left edge, less the column's 1440.
  auto pct = ParseFloating(Object(Anchor("", kPagePercent, "<wp:wrapSquare/>")));
  ASSERT_TRUE(pct);
  EXPECT_EQ(pct->horizontal.from, RelativeTo::Page);
  EXPECT_NEAR(LeftInColumn(*pct, frame), 0.455 * 12240 - 1440, 0.01);
  EXPECT_EQ(pct->vertical.from, RelativeTo::Page);
  auto centred = ParseFloating(Object(Anchor("", kColumnCenter, "<wp:wrapSquare/>")));
  ASSERT_TRUE(centred);
  EXPECT_NEAR(LeftInColumn(*centred, frame), (9360 - 2880) / 2.0, 0.01);
  EXPECT_NEAR(*centred->vertical.offset, 288, 0.01);
  const std::string margin_offset =
      "<wp:positionH relativeFrom=\"margin\"><wp:posOffset>635000</wp:posOffset></wp:positionH>";
  auto offset = ParseFloating(Object(Anchor("", margin_offset, "<wp:wrapSquare/>")));
  ASSERT_TRUE(offset);
  EXPECT_NEAR(LeftInColumn(*offset, frame), 1000, 0.01);
}

TEST(FloatingObjectsTest, VmlShapesAndInlineObjects) {
  const ColumnFrame frame;
  const std::string shape =
      "<w:pict xmlns:w=\"w\" xmlns:v=\"v\" xmlns:w10=\"w10\"><v:shape style=\"position:absolute;margin-left:0;"
      "margin-top:10pt;width:468pt;height:72pt;z-index:5;mso-wrap-distance-top:9pt;mso-wrap-distance-bottom:0;"
      "mso-position-vertical-relative:text\">";
  model::ObjectData wrapped = Object(shape + "<w10:wrap type=\"topAndBottom\"/></v:shape></w:pict>");
  wrapped.width_emu = 468 * 12700;
  wrapped.height_emu = 72 * 12700;
  auto f = ParseFloating(wrapped);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->vertical.from, RelativeTo::Paragraph);
  EXPECT_NEAR(*f->vertical.offset, 200, 0.01);
  EXPECT_NEAR(FlowHeight(*f, frame), 1440 + 180, 0.01);
  // Without a wrap element the shape stands in front of the text.
  model::ObjectData in_front = Object(shape + "</v:shape></w:pict>");
  in_front.height_emu = wrapped.height_emu;
  ASSERT_TRUE(ParseFloating(in_front));
  EXPECT_EQ(FlowHeight(*ParseFloating(in_front), frame), 0);
  // An inline drawing, also when a VML fallback is positioned, is part of its line.
  EXPECT_FALSE(ParseFloating(Object(
      "<mc:AlternateContent xmlns:mc=\"mc\" xmlns:wp=\"wp\" xmlns:v=\"v\"><mc:Choice><wp:inline/></mc:Choice>"
      "<mc:Fallback><v:shape style=\"position:absolute\"/></mc:Fallback></mc:AlternateContent>")));
}

}  // namespace
}  // namespace engine::layout
