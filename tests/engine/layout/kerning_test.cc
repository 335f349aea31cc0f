// Pair kerning as the document asks for it (w:kern: from a font size up, in half-points).
// Pinned fonts: Liberation Serif for Times New Roman (pinned_fonts.h), which kerns "To", "Wa",
// "AV" and "Ty".

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/layout/fonts.h"
#include "engine/layout/pinned_fonts.h"
#include "engine/layout/text_layout.h"
#include "engine/ooxml/docx_builder.h"
#include "engine/ooxml/docx_reader.h"

namespace engine::layout {
namespace {

constexpr char kSerif[] = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";

TEST(KerningTest, ShapingKernsPairsOnlyWhenAsked) {
  REQUIRE_FONT_FILE(kSerif);
  FontCache fonts;
  Face& f = fonts.Get("Times New Roman", false, false);
  const Shaped& plain = f.Shape(u"AVAV");
  const Shaped& kerned = f.Shape(u"AVAV", true);
  EXPECT_LT(kerned.advance, plain.advance);
  std::int64_t sum = 0;
  for (char16_t c : std::u16string(u"AVAV")) sum += f.Shape(std::u16string(1, c)).advance;
  EXPECT_EQ(plain.advance, sum);
  // Each is cached apart.
  EXPECT_EQ(f.Shape(u"AVAV").advance, plain.advance);
}

// A paragraph of Times New Roman 12 pt in a column of 9638 twips (A4, 2 cm margins), read from
// a package with `kern_xml` in its run's formatting: the last word of each line.
std::vector<std::u16string> LineEnds(const std::string& kern_xml) {
  std::string text;
  for (int i = 0; i < 12; ++i) text += "To Wave AVAV Ty. ";
  auto parts = test_docx::Parts(
      "<w:p><w:r><w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\"/>" + kern_xml +
      "<w:sz w:val=\"24\"/></w:rPr><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>"
      "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1134\" w:right=\"1134\" w:bottom=\"1134\" "
      "w:left=\"1134\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/></w:sectPr>");
  auto read = ooxml::ReadDocxBytes(test_docx::Zip(parts), "kern.docx");
  EXPECT_TRUE(read.ok());
  if (!read.ok()) return {};
  const model::Document& doc = *read.document;
  TextLayout layout;
  layout.Rebuild(doc);
  std::vector<std::u16string> ends;
  for (const auto& line : layout.Lines()) {
    std::u16string s = doc.main.Text(line.source.start, line.source.end);
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\r')) s.pop_back();
    ends.push_back(s.substr(s.find_last_of(u' ') + 1));
  }
  return ends;
}

// LibreOffice 7.4 breaks the kerned lines after "Ty." and the plain ones a word early, after
// "Wave" (five units of "To Wave AVAV Ty. " fit a line only kerned). Word kerns from the size
// w:kern gives; LibreOffice kerns at every size when w:kern is there at all: at 12 pt under a
// threshold of 14 pt the layout follows Word.
TEST(KerningTest, LinesBreakAsTheDocumentsKerningAsks) {
  REQUIRE_FONT_FILE(kSerif);
  const std::vector<std::u16string> kerned = {u"Ty.", u"Ty.", u"Ty."};
  const std::vector<std::u16string> plain = {u"Wave", u"Ty.", u"Ty."};
  struct Case {
    const char* name;
    std::string kern_xml;
    const std::vector<std::u16string>& ends;
  } cases[] = {
      {"from 1 pt (LibreOffice's default)", "<w:kern w:val=\"2\"/>", kerned},
      {"from the run's own size", "<w:kern w:val=\"24\"/>", kerned},
      {"from a size above the run's", "<w:kern w:val=\"28\"/>", plain},
      {"off", "<w:kern w:val=\"0\"/>", plain},
      {"not stated", "", plain},
  };
  for (const auto& c : cases) EXPECT_EQ(LineEnds(c.kern_xml), c.ends) << c.name;
}

// LibreOffice shapes a run whole, so a pair across a word's edge is kerned too ("space A",
// "A space": 113 units each in Liberation Serif). Each glyph stands where the run shaped whole
// puts it; across a revision's edge, where the run ends, the pair is not kerned.
TEST(KerningTest, PairsAcrossSpacesAreKernedWithinARun) {
  REQUIRE_FONT_FILE(kSerif);
  const std::u16string text = u"L Ax A x";
  auto glyph_x = [&](const std::string& runs) {
    auto parts = test_docx::Parts("<w:p>" + runs + "</w:p><w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar "
                                  "w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" "
                                  "w:footer=\"720\" w:gutter=\"0\"/></w:sectPr>");
    auto read = ooxml::ReadDocxBytes(test_docx::Zip(parts), "kern.docx");
    EXPECT_TRUE(read.ok());
    std::vector<double> xs(text.size(), -1);
    if (!read.ok()) return xs;
    TextLayout layout(TextLayoutOptions{.glyphs = true});
    layout.Rebuild(*read.document);
    for (const auto& run : layout.Pages().front().lines.front().runs)
      for (const auto& g : run.glyphs)
        if (g.source >= 0 && static_cast<std::size_t>(g.source) < xs.size()) xs[static_cast<std::size_t>(g.source)] = g.x;
    return xs;
  };
  const std::string rpr = "<w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\"/><w:kern w:val=\"2\"/>"
                          "<w:sz w:val=\"24\"/></w:rPr>";
  auto run = [&](const std::string& t) { return "<w:r>" + rpr + "<w:t xml:space=\"preserve\">" + t + "</w:t></w:r>"; };
  FontCache fonts;
  Face& f = fonts.Get("Times New Roman", false, false);
  const double scale = f.Scale(24);
  // Where the text shaped whole puts the glyph of character k.
  auto shaped_x = [&](std::size_t k) {
    std::int64_t pen = 0;
    for (const auto& g : f.Shape(text, true).glyphs)
      if (static_cast<std::size_t>(g.cluster) < k) pen += g.advance;
    return 1440 + static_cast<double>(pen) * scale;
  };
  const std::vector<double> whole = glyph_x(run("L Ax A x"));
  for (std::size_t k : {2u, 5u, 7u}) EXPECT_NEAR(whole[k], shaped_x(k), 0.5) << "glyph " << k;
  // "L " and "Ax A x" in runs of their own (an insertion begins at "A"): the space before it is
  // not kerned with it.
  const std::vector<double> split =
      glyph_x(run("L ") + "<w:ins w:id=\"1\" w:author=\"A\" w:date=\"2026-01-01T00:00:00Z\">" + run("Ax A x") + "</w:ins>");
  EXPECT_NEAR(split[2], 1440 + f.Shape(u"L ", true).advance * scale, 0.5);
}

}  // namespace
}  // namespace engine::layout
