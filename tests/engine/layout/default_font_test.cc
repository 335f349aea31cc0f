// Text whose run, styles and document defaults name no font is set in Times New Roman, as Word
// and LibreOffice set it (the docx package of npm writes such files). Pinned fonts: Liberation
// Serif for Times New Roman (pinned_fonts.h).

#include <gtest/gtest.h>

#include <string>

#include "engine/layout/pinned_fonts.h"
#include "engine/layout/text_layout.h"
#include "engine/ooxml/docx_builder.h"
#include "engine/ooxml/docx_reader.h"

namespace engine::layout {
namespace {

TEST(DefaultFontTest, TextThatNamesNoFontIsSetInTimesNewRoman) {
  REQUIRE_PINNED_FONTS();
  auto read = ooxml::ReadDocxBytes(test_docx::Zip(test_docx::Parts("<w:p><w:r><w:t>Plain text</w:t></w:r></w:p>")),
                                   "plain.docx");
  ASSERT_TRUE(read.ok());
  TextLayout layout(TextLayoutOptions{.glyphs = true});
  layout.Rebuild(*read.document);
  const auto& lines = layout.Pages().front().lines;
  ASSERT_FALSE(lines.empty());
  ASSERT_FALSE(lines.front().runs.empty());
  EXPECT_NE(lines.front().runs.front().font_file.find("LiberationSerif-Regular"), std::string::npos)
      << lines.front().runs.front().font_file;
  // 10 pt, single spacing: Liberation Serif's line of 230 twips (Carlito's would be 244).
  EXPECT_NEAR(lines.front().height, 230, 1);
}

}  // namespace
}  // namespace engine::layout
