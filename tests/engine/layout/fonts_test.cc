// Faces found by the document's font names, their metrics and the shaping cache.
// Pinned fonts: Carlito (Regular, Bold) for Calibri, Liberation Serif for Times New Roman; DejaVu
// Sans (Book, Bold Oblique) as the fonts documents embed.

#include "engine/layout/fonts.h"

#include <gtest/gtest.h>

#include "engine/layout/pinned_fonts.h"

namespace engine::layout {
namespace {

TEST(FontCacheTest, DocumentNamesFindTheirMetricCompatibleFiles) {
  REQUIRE_PINNED_FONTS();
  struct Case {
    const char* family;
    bool bold;
    const char* file;
  } cases[] = {
      {"Calibri", false, "/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf"},
      {"Calibri", true, "/usr/share/fonts/truetype/crosextra/Carlito-Bold.ttf"},
      {"Times New Roman", false, "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"},
      // No name (neither the text, its styles nor the document's defaults give one, nor point to
      // the theme's body font): Word's own default, as LibreOffice sets such files.
      {"", false, "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"},
  };
  FontCache fonts;
  for (const auto& c : cases) {
    Face& f = fonts.Get(c.family, c.bold, false);
    EXPECT_EQ(f.file(), c.file) << c.family;
    EXPECT_FALSE(f.synthetic_bold()) << c.family;
  }
}

TEST(FontCacheTest, CalibriLineHeightIsItsWindowsAscentAndDescent) {
  REQUIRE_PINNED_FONTS();
  FontCache fonts;
  Face& f = fonts.Get("Calibri", false, false);
  // Calibri's (and Carlito's) OS/2 win metrics: 1950 + 550 on 2048 units: 13.43 pt at 11 pt.
  EXPECT_EQ(f.units_per_em(), 2048);
  EXPECT_EQ(f.ascent(), 1950);
  EXPECT_EQ(f.descent(), 550);
  EXPECT_NEAR((f.ascent() + f.descent()) * f.Scale(22), 268.6, 0.1);  // twips
}

// Caladea, Cambria's substitute, asks to be set by its typographic metrics (OS/2 fsSelection
// USE_TYPO_METRICS): 900 + 250 on 1000 units, as LibreOffice sets it, not its far taller
// Windows box (1050 + 250).
TEST(FontCacheTest, AFontAskingForItsTypographicMetricsIsSetByThem) {
  REQUIRE_FONT_FILE("/usr/share/fonts/truetype/crosextra/Caladea-Regular.ttf");
  FontCache fonts;
  Face& f = fonts.Get("Cambria", false, false);
  EXPECT_EQ(f.file(), "/usr/share/fonts/truetype/crosextra/Caladea-Regular.ttf");
  EXPECT_EQ(f.ascent(), 900);
  EXPECT_EQ(f.descent(), 250);
}

TEST(FontCacheTest, ShapingIsCachedAndHasNoKerningOrLigatures) {
  REQUIRE_PINNED_FONTS();
  FontCache fonts;
  Face& f = fonts.Get("Calibri", false, false);
  const Shaped& a = f.Shape(u"office AV");
  const Shaped& b = f.Shape(u"office AV");
  EXPECT_EQ(&a, &b);
  // One glyph per character (no "ffi" ligature) and the sum of the letters' own advances.
  ASSERT_EQ(a.glyphs.size(), 9u);
  std::int64_t sum = 0;
  for (char16_t c : std::u16string(u"office AV")) sum += f.Shape(std::u16string(1, c)).advance;
  EXPECT_EQ(a.advance, sum);
  EXPECT_GT(a.advance, 0);
}

TEST(FontCacheTest, SameFileIsOneFace) {
  REQUIRE_PINNED_FONTS();
  FontCache fonts;
  EXPECT_EQ(&fonts.Get("Calibri", false, false), &fonts.Get("Carlito", false, false));
  EXPECT_NE(&fonts.Get("Calibri", false, false), &fonts.Get("Calibri", true, false));
}

model::EmbeddedFont Embedded(const std::string& family, bool bold, bool italic, const std::string& file) {
  return {family, bold, italic, std::make_shared<const std::string>(layout_test::FontFileBytes(file))};
}

TEST(FontCacheTest, EmbeddedFontAnswersForItsFamilyBeforeFontconfig) {
  REQUIRE_PINNED_FONTS();
  REQUIRE_FONT_FILE(layout_test::kDejaVuSans);
  FontCache fonts;
  const model::EmbeddedFont calibri = Embedded("Calibri", false, false, layout_test::kDejaVuSans);
  fonts.SetDocumentFonts({calibri});
  Face& f = fonts.Get("Calibri", false, false);
  EXPECT_EQ(&fonts.Get("CALIBRI", false, false), &f);  // names match without regard to case
  EXPECT_EQ(f.file(), "");
  EXPECT_EQ(f.data(), calibri.data);
  EXPECT_EQ(f.family(), "DejaVu Sans");
  FontCache system;
  Face& dejavu = system.Get("DejaVu Sans", false, false);
  ASSERT_EQ(dejavu.file(), layout_test::kDejaVuSans);
  EXPECT_EQ(f.Shape(u"Embedded fonts").advance, dejavu.Shape(u"Embedded fonts").advance);
  EXPECT_EQ(f.ascent(), dejavu.ascent());
  // Other families are fontconfig's.
  EXPECT_EQ(fonts.Get("Times New Roman", false, false).file(),
            "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf");
  // Other fonts for the document: what was found for the old ones is forgotten.
  fonts.SetDocumentFonts({});
  EXPECT_EQ(fonts.Get("Calibri", false, false).file(), "/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf");
}

TEST(FontCacheTest, EmbeddedFamilyGivesItsNearestStyleAndSynthesizesTheRest) {
  REQUIRE_FONT_FILE(layout_test::kDejaVuSans);
  REQUIRE_FONT_FILE(layout_test::kDejaVuSansBoldOblique);
  const model::EmbeddedFont regular = Embedded("Doc Sans", false, false, layout_test::kDejaVuSans);
  const model::EmbeddedFont bold_italic = Embedded("Doc Sans", true, true, layout_test::kDejaVuSansBoldOblique);
  struct Case {
    bool bold, italic;
    const model::EmbeddedFont* face;
    bool synthetic_bold, synthetic_italic;
  } cases[] = {
      {false, false, &regular, false, false},
      {true, false, &regular, true, false},  // a missing style is added, a present one cannot be taken away
      {false, true, &regular, false, true},
      {true, true, &bold_italic, false, false},
  };
  FontCache fonts;
  fonts.SetDocumentFonts({regular, bold_italic});
  for (const Case& c : cases) {
    Face& f = fonts.Get("Doc Sans", c.bold, c.italic);
    EXPECT_EQ(f.data(), c.face->data) << c.bold << c.italic;
    EXPECT_EQ(f.synthetic_bold(), c.synthetic_bold) << c.bold << c.italic;
    EXPECT_EQ(f.synthetic_italic(), c.synthetic_italic) << c.bold << c.italic;
  }
}

TEST(FontCacheTest, EmbeddedBytesFreeTypeCannotLoadFallBackToFontconfig) {
  REQUIRE_PINNED_FONTS();
  FontCache fonts;
  fonts.SetDocumentFonts({{"Calibri", false, false, std::make_shared<const std::string>(std::string(4096, 'x'))}});
  Face& f = fonts.Get("Calibri", false, false);
  EXPECT_EQ(f.file(), "/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf");
  EXPECT_EQ(f.data(), nullptr);
}

}  // namespace
}  // namespace engine::layout
