#pragma once
// How revisions are marked where a document is drawn or printed: the application's eight
// revision-mark options (Options.InsertedTextMark ...), by name, and Word's values for them.

#include <cstdint>

namespace engine::model {

// Word's values for the revision-mark options and colour indices.
inline constexpr std::int32_t kInsertedMarkNone = 0, kInsertedMarkBold = 1, kInsertedMarkItalic = 2,
                              kInsertedMarkUnderline = 3, kInsertedMarkDoubleUnderline = 4;
inline constexpr std::int32_t kDeletedMarkHidden = 0, kDeletedMarkStrikeThrough = 1, kDeletedMarkCaret = 2,
                              kDeletedMarkPound = 3;
inline constexpr std::int32_t kPropertiesMarkNone = 0, kPropertiesMarkBold = 1, kPropertiesMarkItalic = 2,
                              kPropertiesMarkUnderline = 3, kPropertiesMarkDoubleUnderline = 4;
inline constexpr std::int32_t kLinesMarkNone = 0, kLinesMarkLeftBorder = 1, kLinesMarkRightBorder = 2,
                              kLinesMarkOutsideBorder = 3;
inline constexpr std::int32_t kColorByAuthor = -1, kColorAuto = 0, kColorBlack = 1, kColorBlue = 2,
                              kColorRed = 6;

// The defaults: insertions underlined in blue, deletions struck through in red, changed
// formatting double-underlined and changed lines barred in the outside margin, both in the
// automatic colour. Members stand in the order of the application's options.
struct RevisionMarkOptions {
  std::int32_t inserted_text_mark = kInsertedMarkUnderline;
  std::int32_t inserted_text_color = kColorBlue;
  std::int32_t deleted_text_mark = kDeletedMarkStrikeThrough;
  std::int32_t deleted_text_color = kColorRed;
  std::int32_t revised_properties_mark = kPropertiesMarkDoubleUnderline;
  std::int32_t revised_properties_color = kColorAuto;
  std::int32_t revised_lines_mark = kLinesMarkOutsideBorder;
  std::int32_t revised_lines_color = kColorAuto;
  friend bool operator==(const RevisionMarkOptions&, const RevisionMarkOptions&) = default;
};

}  // namespace engine::model
