// Table structure: how deep a paragraph lies in tables, end-of-row marks, the row holding a
// position.

#include <algorithm>

#include "host/embedded/units.h"

namespace host::embedded {

using engine::model::kCellOrRowMark;
using engine::model::MarkKind;

namespace {

// The raw pointer owns nothing, and it is null when the character at m carries no mark properties,
// so test it before reading kind or table_depth.
const engine::model::MarkProps* MarkAt(const Story& story, Pos m) { return story.AttrsAt(m)->mark.get(); }

}  // namespace

// An empty story returns 0 before the clamp, because std::clamp is undefined when its upper bound
// (-1) lies below its lower bound (0).
int TableDepthAt(const Story& story, Pos p) {
  const Pos length = story.Length();
  if (length == 0) return 0;
  const auto& mark = story.ParagraphMarkAttrs(std::clamp(p, 0, length - 1))->mark;
  return mark ? mark->table_depth : 0;
}

// The bounds test comes first, so p may be -1 or the story's length and simply gets false. Cell
// and row marks share one character; only the kind tells them apart.
bool IsRowMark(const Story& story, Pos p) {
  if (p < 0 || p >= story.Length() || story.CharAt(p) != kCellOrRowMark) return false;
  const auto* mark = MarkAt(story, p);
  return mark != nullptr && mark->kind == MarkKind::Row;
}

int TableDepthAt(const Doc& doc, Pos p) { return TableDepthAt(doc.model.main, p); }
bool IsRowMark(const Doc& doc, Pos p) { return IsRowMark(doc.model.main, p); }
Span RowAt(const Doc& doc, Pos p) { return RowAt(doc.model.main, p); }

// Scans paragraph marks outwards from p at p's own nesting depth. With a plain paragraph ending at
// 4, cell marks at 7 and 10 and the row mark at 11, all three at depth 1, p = 9 gives [5, 12).
Span RowAt(const Story& story, Pos p) {
  p = std::clamp(p, 0, story.Length() - 1);
  const int depth = TableDepthAt(story, p);
  if (depth == 0) Fail(kErrCommandFailed, "The selection is not in a table");
  Span row{0, 0};
  const Pos marks = story.ParagraphEndCount();
  for (Pos k = story.ParagraphEndsBefore(p);; ++k) {
    if (k >= marks) Fail(kErrCommandFailed, "The table row has no end-of-row mark");
    const Pos m = story.NthParagraphEnd(k);
    const auto* mark = MarkAt(story, m);
    // Deeper marks belong to nested tables and are passed over. A shallower one means the table
    // was left before its end-of-row mark turned up.
    if (mark == nullptr || mark->table_depth < depth) Fail(kErrCommandFailed, "The table row has no end-of-row mark");
    if (mark->kind == MarkKind::Row && mark->table_depth == depth) {
      row.end = m + 1;
      break;
    }
  }
  // If no earlier mark stops this scan, row.start keeps its 0, as for a table that opens the
  // story.
  for (Pos k = story.ParagraphEndsBefore(p) - 1; k >= 0; --k) {
    const Pos m = story.NthParagraphEnd(k);
    const auto* mark = MarkAt(story, m);
    if (mark == nullptr || mark->table_depth < depth || (mark->kind == MarkKind::Row && mark->table_depth == depth)) {
      row.start = m + 1;
      break;
    }
  }
  return row;
}

}  // namespace host::embedded
