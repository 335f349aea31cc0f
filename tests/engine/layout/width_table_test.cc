// The width table against HarfBuzz: every text the table answers for measures as shaping
// measures it, kerned and not, over the pinned fonts (pinned_fonts.h) and the others installed
// with them (Caladea, DejaVu Sans, Liberation Sans).

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/layout/fonts.h"
#include "engine/layout/pinned_fonts.h"
#include "engine/layout/width_table.h"

namespace engine::layout {
namespace {

struct FontCase {
  const char* family;
  bool bold;
  const char* file;
};

const FontCase kFonts[] = {
    {"Calibri", false, "/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf"},
    {"Calibri", true, "/usr/share/fonts/truetype/crosextra/Carlito-Bold.ttf"},
    {"Times New Roman", false, "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"},
    {"Cambria", false, "/usr/share/fonts/truetype/crosextra/Caladea-Regular.ttf"},
    {"DejaVu Sans", false, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {"Arial", false, "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"},
};

// The installed faces among kFonts, each the file its case names.
std::vector<Face*> Faces(FontCache& fonts) {
  std::vector<Face*> out;
  for (const FontCase& f : kFonts) {
    if (!std::filesystem::exists(f.file)) continue;
    Face& face = fonts.Get(f.family, f.bold, false);
    EXPECT_EQ(face.file(), f.file);
    out.push_back(&face);
  }
  return out;
}

// Letters, digits, spaces and punctuation of English and Western European text, the quotes and
// dashes of the general punctuation block.
std::u16string Alphabet() {
  std::u16string a;
  for (char16_t c = 0x20; c < 0x7F; ++c) a += c;
  for (char16_t c = 0xA0; c <= 0xFF; ++c) a += c;
  a += u"\u0131\u0152\u0153\u0160\u0161\u017D\u2013\u2014\u2018\u2019\u201C\u201D\u2022\u2026\u20AC";
  return a;
}

TEST(WidthTableTest, MeasuresAsShapingDoes) {
  REQUIRE_PINNED_FONTS();
  FontCache fonts;
  const std::vector<std::u16string> texts = {
      u"office", u"AVAV", u"To Wave", u"Ty.", u"fi fl ffi", u"1990,", u"\u201CQuoted\u201D", u"na\u00EFve",
      u"caf\u00E9", u"\u00C6sop", u"l'\u00E9t\u00E9", u"x\u00A0y", u"i j", u"i\u0301", u"e\u0301", u"1\u20442",
      u"co\u00ADop", u"\u05E9\u05DC\u05D5\u05DD", u"\u0645\u0631\u062D\u0628\u0627", u"\u03B1\u03B2\u03B3", u"a\u200Db",
      u"   ", u""};
  for (Face* face : Faces(fonts))
    for (bool kern : {false, true})
      for (const auto& t : texts)
        EXPECT_EQ(face->Advance(t, kern), face->ShapeOnce(t, kern).advance)
            << face->file() << " kern " << kern << " text #" << (&t - texts.data());
}

// Marks, fraction slashes, soft hyphens, joiners and other scripts are shaped; words of plain
// letters are not.
TEST(WidthTableTest, AnswersForPlainTextOnly) {
  REQUIRE_PINNED_FONTS();
  FontCache fonts;
  const std::vector<std::u16string> plain = {u"office", u"Wave", u"1990,", u"na\u00EFve", u"\u201CQuoted\u201D"};
  const std::vector<std::u16string> shaped = {u"e\u0301", u"1\u20442", u"co\u00ADop", u"a\u200Db",
                                              u"\u05E9\u05DC\u05D5\u05DD", u"\u0645\u0631\u062D\u0628\u0627"};
  for (const FontCase& f : kFonts) {
    if (std::string(f.file).find("Carlito") == std::string::npos && std::string(f.file).find("LiberationSerif") == std::string::npos)
      continue;
    Face& face = fonts.Get(f.family, f.bold, false);
    for (bool kern : {false, true}) {
      for (const auto& t : plain) EXPECT_TRUE(face.InWidthTable(t, kern)) << f.file << " kern " << kern;
      for (const auto& t : shaped) EXPECT_FALSE(face.InWidthTable(t, kern)) << f.file << " kern " << kern;
    }
  }
}

// Every pair of the alphabet, and random words of it: kerning pairs, contextual forms and the
// characters the table leaves to shaping alike.
TEST(WidthTableTest, EveryPairAndRandomWordsMeasureAsShaped) {
  REQUIRE_PINNED_FONTS();
  FontCache fonts;
  const std::u16string alphabet = Alphabet();
  std::mt19937 rng(20);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1), length(1, 14);
  for (Face* face : Faces(fonts)) {
    int tabled = 0, mismatches = 0;
    for (bool kern : {false, true}) {
      auto check = [&](const std::u16string& t) {
        tabled += face->InWidthTable(t, kern);
        if (face->Advance(t, kern) != face->ShapeOnce(t, kern).advance && ++mismatches <= 5)
          ADD_FAILURE() << face->file() << " kern " << kern << ": U+" << std::hex << int(t[0]) << " ...";
      };
      for (char16_t a : alphabet)
        for (char16_t b : alphabet) check(std::u16string{a, b});
      for (int i = 0; i < 3000; ++i) {
        std::u16string w;
        for (std::size_t n = length(rng); n > 0; --n) w += alphabet[pick(rng)];
        check(w);
      }
    }
    EXPECT_EQ(mismatches, 0) << face->file();
    // The table answers for most of it (not vacuously equal by shaping everything).
    EXPECT_GT(tabled, static_cast<int>(alphabet.size() * alphabet.size())) << face->file();
  }
}

// The advances a word's characters are read with while it is cut into pieces: where every
// character has one, their sum is what unkerned shaping gives; the characters the table leaves
// to shaping have none.
TEST(WidthTableTest, PlainAdvancesSumAsUnkernedShaping) {
  REQUIRE_PINNED_FONTS();
  FontCache fonts;
  const std::u16string alphabet = Alphabet() + u"\u0301\u2044\u00AD\u200D\u05E9\u0645";
  std::mt19937 rng(27);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1), length(1, 10);
  for (Face* face : Faces(fonts)) {
    const std::int32_t* plain = face->PlainAdvances();
    ASSERT_NE(plain, nullptr) << face->file();
    for (const char16_t c : std::u16string(u"\u0301\u2044\u00AD\u200D\u05E9\u0645"))
      EXPECT_EQ(WidthTable::Index(c) < 0 ? WidthTable::kNone : plain[WidthTable::Index(c)], WidthTable::kNone)
          << face->file() << " U+" << std::hex << int(c);
    int summed = 0;
    for (int i = 0; i < 5000; ++i) {
      std::u16string w;
      for (std::size_t n = length(rng); n > 0; --n) w += alphabet[pick(rng)];
      std::int64_t sum = 0;
      bool all = true;
      for (const char16_t c : w) {
        const int at = WidthTable::Index(c);
        all = all && at >= 0 && plain[at] != WidthTable::kNone;
        if (all) sum += plain[at];
      }
      if (!all) continue;
      ++summed;
      ASSERT_EQ(sum, face->ShapeOnce(w, false).advance) << face->file() << " word #" << i;
    }
    EXPECT_GT(summed, 1000) << face->file();
  }
}

}  // namespace
}  // namespace engine::layout
