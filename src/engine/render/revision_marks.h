#pragma once
// How revisions are drawn and printed: the application's revision-mark options as the drawing
// reads them.

#include <cstdint>

#include "engine/model/revision_marks.h"

namespace engine::render {

using model::kColorAuto, model::kColorBlack, model::kColorBlue, model::kColorByAuthor, model::kColorRed;
using model::kDeletedMarkCaret, model::kDeletedMarkHidden, model::kDeletedMarkPound, model::kDeletedMarkStrikeThrough;
using model::kInsertedMarkBold, model::kInsertedMarkDoubleUnderline, model::kInsertedMarkItalic,
    model::kInsertedMarkNone, model::kInsertedMarkUnderline;
using model::kLinesMarkLeftBorder, model::kLinesMarkNone, model::kLinesMarkOutsideBorder, model::kLinesMarkRightBorder;
using model::kPropertiesMarkBold, model::kPropertiesMarkDoubleUnderline, model::kPropertiesMarkItalic,
    model::kPropertiesMarkNone, model::kPropertiesMarkUnderline;

// How revisions are drawn: the application's revision-mark options (model::RevisionMarkOptions,
// whose defaults these are) and whether revisions are shown at all.
struct RevisionMarks : model::RevisionMarkOptions {
  // False: the document as it would read with every revision accepted: no marks, deleted text
  // left out (its space on the line stays, as the layout placed it).
  bool show = true;

  static RevisionMarks FromOptions(const model::RevisionMarkOptions& options, bool show = true) {
    RevisionMarks m;
    static_cast<model::RevisionMarkOptions&>(m) = options;
    m.show = show;
    return m;
  }
};

// 0xRRGGBB of a Word colour index (1..16); `fallback` for automatic, by-author or unknown indices.
std::uint32_t ColorIndexRgb(std::int32_t index, std::uint32_t fallback);

}  // namespace engine::render
