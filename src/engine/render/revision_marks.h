#pragma once
// How revisions are drawn and printed: the application's revision-mark options as the drawing
// reads them.

#include <array>
#include <cstdint>

namespace engine::render {

// Word's values for the revision-mark options and colour indices. Inserted text and text with
// changed formatting take the same emphasis marks.
inline constexpr std::int32_t kEmphasisMarkNone = 0, kEmphasisMarkBold = 1, kEmphasisMarkItalic = 2,
                              kEmphasisMarkUnderline = 3, kEmphasisMarkDoubleUnderline = 4;
inline constexpr std::int32_t kDeletedMarkHidden = 0, kDeletedMarkStrikeThrough = 1, kDeletedMarkCaret = 2,
                              kDeletedMarkPound = 3;
inline constexpr std::int32_t kLinesMarkNone = 0, kLinesMarkLeftBorder = 1, kLinesMarkRightBorder = 2,
                              kLinesMarkOutsideBorder = 3;
inline constexpr std::int32_t kColorByAuthor = -1, kColorAuto = 0, kColorBlack = 1, kColorBlue = 2,
                              kColorRed = 6;

// How revisions are drawn. The defaults: insertions underlined in blue, deletions struck through
// in red, changed formatting double-underlined and changed lines barred in the outside margin,
// both in the automatic colour.
struct RevisionMarks {
  std::int32_t inserted_text_mark = kEmphasisMarkUnderline;
  std::int32_t inserted_text_color = kColorBlue;
  std::int32_t deleted_text_mark = kDeletedMarkStrikeThrough;
  std::int32_t deleted_text_color = kColorRed;
  std::int32_t revised_properties_mark = kEmphasisMarkDoubleUnderline;
  std::int32_t revised_properties_color = kColorAuto;
  std::int32_t revised_lines_mark = kLinesMarkOutsideBorder;
  std::int32_t revised_lines_color = kColorAuto;
  // False: the document as it would read with every revision accepted: no marks, deleted text
  // left out (its space on the line stays, as the layout placed it).
  bool show = true;

  // From the eight option values in the application's order (inserted mark, inserted colour,
  // deleted mark, deleted colour, properties mark, properties colour, lines mark, lines colour).
  static RevisionMarks FromOptions(const std::array<std::int32_t, 8>& values, bool show = true);
};

// 0xRRGGBB of a Word colour index (1..16); `fallback` for automatic, by-author or unknown indices.
std::uint32_t ColorIndexRgb(std::int32_t index, std::uint32_t fallback);

}  // namespace engine::render
