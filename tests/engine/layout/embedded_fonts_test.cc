// A document's embedded fonts in its layout: read from the package they fill the lines with their
// own metrics, and stay with the document they came in.
// Pinned fonts: Carlito for Calibri (pinned_fonts.h); DejaVu Sans as the font embedded for
// Calibri, wider than Carlito.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/layout/fonts.h"
#include "engine/layout/pinned_fonts.h"
#include "engine/layout/text_layout.h"
#include "engine/model/testing/fixture.h"
#include "engine/ooxml/docx_builder.h"
#include "engine/ooxml/docx_reader.h"

namespace engine::layout {
namespace {

const std::string kText =
    "The committee reviews every amendment that was tracked in the draft, and the editor writes a short "
    "note for each change so that the reader finds it on the right page without searching again. ";

// Ten paragraphs of Calibri 11 pt; `embedded` (a font file) is the document's Calibri, if given.
model::Document Doc(const std::string& body_font, const std::string& embedded = "") {
  std::string notation;
  for (int i = 0; i < 10; ++i) notation += kText + kText + "¶";
  model::Document doc = model::ParseFixture(notation);
  auto& defs = doc.MutableDefs();
  defs.styles.default_rpr.fonts.ascii = body_font;
  defs.styles.default_rpr.fonts.h_ansi = body_font;
  defs.styles.default_rpr.size = 22;
  if (!embedded.empty())
    defs.embedded_fonts = {{"Calibri", false, false,
                            std::make_shared<const std::string>(layout_test::FontFileBytes(embedded))}};
  return doc;
}

std::vector<model::Span> LineSpans(const TextLayout& layout) {
  std::vector<model::Span> out;
  for (const auto& l : layout.Lines()) out.push_back(l.source);
  return out;
}

TEST(EmbeddedFontLayoutTest, FontReadFromThePackageIsTheFaceTheRunsGet) {
  REQUIRE_FONT_FILE(layout_test::kDejaVuSans);
  using namespace test_docx;
  std::string font = layout_test::FontFileBytes(layout_test::kDejaVuSans);
  // Obfuscated with {00112233-4455-6677-8899-AABBCCDDEEFF}: its bytes from the last to the first.
  for (std::size_t i = 0; i < 32; ++i) font[i] = static_cast<char>(font[i] ^ (0xFF - 0x11 * (i % 16)));
  auto parts = Parts("<w:p><w:r><w:rPr><w:rFonts w:ascii=\"Doc Sans\" w:hAnsi=\"Doc Sans\"/></w:rPr>"
                     "<w:t>Embedded</w:t></w:r></w:p>");
  AddFontTable(parts,
               "<w:font w:name=\"Doc Sans\"><w:embedRegular r:id=\"rId1\" "
               "w:fontKey=\"{00112233-4455-6677-8899-AABBCCDDEEFF}\"/></w:font>",
               FontRel("rId1", "fonts/font1.odttf"));
  parts["word/fonts/font1.odttf"] = font;
  auto read = ooxml::ReadDocxBytes(Zip(parts), "in.docx");
  ASSERT_TRUE(read.ok()) << read.error->ToString();
  TextLayout layout({.glyphs = true});
  layout.Rebuild(*read.document);
  ASSERT_FALSE(layout.Pages().empty());
  ASSERT_FALSE(layout.Pages()[0].lines.empty());
  const GlyphRun& run = layout.Pages()[0].lines[0].runs.at(0);
  ASSERT_TRUE(run.font_data);
  FontCache fonts;
  fonts.SetDocumentFonts(read.document->defs->embedded_fonts);
  Face& face = fonts.Get("Doc Sans", false, false);
  EXPECT_EQ(face.data(), run.font_data);
  EXPECT_EQ(face.family(), "DejaVu Sans");
}

TEST(EmbeddedFontLayoutTest, LinesBreakWithTheEmbeddedFontsMetrics) {
  REQUIRE_PINNED_FONTS();
  REQUIRE_FONT_FILE(layout_test::kDejaVuSans);
  TextLayout substitute, embedded, named;
  substitute.Rebuild(Doc("Calibri"));
  embedded.Rebuild(Doc("Calibri", layout_test::kDejaVuSans));
  named.Rebuild(Doc("DejaVu Sans"));
  // The embedded font breaks the lines as the same font found by its own name does, and not as
  // Calibri's substitute: DejaVu Sans is wider, so there are more lines.
  EXPECT_EQ(LineSpans(embedded), LineSpans(named));
  EXPECT_GT(embedded.Lines().size(), substitute.Lines().size());
}

TEST(EmbeddedFontLayoutTest, OneDocumentsFontsDoNotReachAnothersLayout) {
  REQUIRE_PINNED_FONTS();
  REQUIRE_FONT_FILE(layout_test::kDejaVuSans);
  const model::Document with = Doc("Calibri", layout_test::kDejaVuSans), without = Doc("Calibri");
  TextLayout reference;
  reference.Rebuild(without);
  // Two layouts side by side, as the host keeps one per open document.
  TextLayout a, b;
  a.Rebuild(with);
  b.Rebuild(without);
  EXPECT_EQ(LineSpans(b), LineSpans(reference));
  // One layout given another document.
  a.Rebuild(without);
  EXPECT_EQ(LineSpans(a), LineSpans(reference));
  a.Rebuild(with);
  EXPECT_NE(LineSpans(a), LineSpans(reference));
}

}  // namespace
}  // namespace engine::layout
