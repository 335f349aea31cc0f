#pragma once
// The font files the layout tests rely on: the metric-compatible substitutes of Calibri and
// Times New Roman. A test that needs them skips, saying which file is missing, when they are not
// installed (Debian: fonts-crosextra-carlito, fonts-liberation2).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace layout_test {

inline const std::vector<std::string>& PinnedFontFiles() {
  static const std::vector<std::string> files = {
      "/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf",
      "/usr/share/fonts/truetype/crosextra/Carlito-Bold.ttf",
      "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
  };
  return files;
}

// "" when every pinned file is there, else the message naming the missing ones.
inline std::string MissingPinnedFonts() {
  std::string missing;
  for (const auto& f : PinnedFontFiles())
    if (!std::filesystem::exists(f)) missing += (missing.empty() ? "" : ", ") + f;
  return missing.empty() ? "" : "pinned font files are not installed: " + missing;
}

// Font files the tests of embedded fonts put inside their documents: DejaVu Sans is wider than
// Carlito, so lines filled with it break elsewhere (Debian: fonts-dejavu-core).
inline constexpr char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr char kDejaVuSansBoldOblique[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf";

// The bytes of a font file ("" when it cannot be read).
inline std::string FontFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace layout_test

#define REQUIRE_FONT_FILE(path)                                                             \
  do {                                                                                      \
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "font file not installed: " << (path); \
  } while (0)

#define REQUIRE_PINNED_FONTS()                                          \
  do {                                                                  \
    std::string missing_ = layout_test::MissingPinnedFonts();           \
    if (!missing_.empty()) GTEST_SKIP() << missing_;                    \
  } while (0)
