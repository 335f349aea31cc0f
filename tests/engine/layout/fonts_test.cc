// Faces found by the document's font names, their metrics and the shaping cache.
// Pinned fonts: Carlito (Regular, Bold) for Calibri, Liberation Serif for Times New Roman.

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
      {"", false, "/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf"},  // no name: the body font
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

}  // namespace
}  // namespace engine::layout
