#pragma once
// The glyphs that stand for a story's control characters where a story is shown as text: the
// fixture notation and its dump, and the revision list of the command line.

#include "engine/model/attributes.h"

namespace engine::model {

// ¶ paragraph mark, ¤ end-of-cell mark, ¦ end-of-row mark (`row_mark`), → tab, ↵ line break,
// ↡ page break, ◆ object, † note reference; 0 for any other character.
constexpr char32_t MarkGlyph(char16_t c, bool row_mark) {
  switch (c) {
    case kParagraphMark: return U'¶';
    case kCellOrRowMark: return row_mark ? U'¦' : U'¤';
    case kTab: return U'→';
    case kLineBreak: return U'↵';
    case kPageBreak: return U'↡';
    case kObjectChar: return U'◆';
    case kNoteReference: return U'†';
    default: return 0;
  }
}

}  // namespace engine::model
