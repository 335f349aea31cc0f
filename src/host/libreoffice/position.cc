#include "host/libreoffice/position.h"

#include <algorithm>
#include <optional>

namespace host::libreoffice {

namespace {

using engine::model::MarkKind;
using engine::model::Pos;

// Where the text of a place counted by lines begins in `story`: for the body, its first paragraph
// outside a table (the office's body text starts after the tables that open the document), else
// the first character of the cell (place.table, place.row, place.column) of the body's tables.
// nullopt when the story has no such cell.
std::optional<Pos> TextStart(const engine::model::Story& story, const TextPlace& place) {
  int table = -1, row = 0, column = 0;
  bool in_table = false;
  Pos cell_start = 0;
  std::optional<Pos> found;
  story.ForEachRun(0, story.Length(), [&](Pos start, std::u16string_view text, const engine::model::Attributes& attrs) {
    if (found || !attrs.mark) return;
    const engine::model::MarkProps& mark = *attrs.mark;
    for (std::size_t i = 0; i < text.size() && !found; ++i) {
      const Pos at = start + static_cast<Pos>(i);
      if (mark.table_depth == 0) {
        if (place.table < 0) found = cell_start;
        in_table = false;
        cell_start = at + 1;
        continue;
      }
      if (!in_table) {  // the first mark of a table of the body
        in_table = true;
        ++table;
        row = column = 0;
      }
      if (mark.table_depth != 1 || mark.kind == MarkKind::Paragraph) continue;
      if (mark.kind == MarkKind::Cell) {
        if (table == place.table && row == place.row && column == place.column) found = cell_start;
        ++column;
      } else {
        ++row;
        column = 0;
      }
      cell_start = at + 1;
    }
  });
  if (!found && place.table < 0) return 0;
  return found;
}

// The position after `lines` line ends from `from` (paragraph marks, cell ends and line breaks;
// row ends are none, and are passed over), or the story's end.
Pos AfterLines(const engine::model::Story& story, Pos from, std::int32_t lines) {
  if (lines <= 0) return from;
  std::optional<Pos> found;
  story.ForEachRun(from, story.Length(), [&](Pos start, std::u16string_view text, const engine::model::Attributes& attrs) {
    for (std::size_t i = 0; i < text.size() && !found; ++i) {
      const char16_t c = text[i];
      const bool line_end = c == engine::model::kParagraphMark || c == engine::model::kLineBreak ||
                            (c == engine::model::kCellOrRowMark && attrs.mark && attrs.mark->kind == MarkKind::Cell);
      if (line_end && --lines == 0) found = start + static_cast<Pos>(i) + 1;
    }
  });
  Pos at = found.value_or(story.Length());
  while (at < story.Length() && story.CharAt(at) == engine::model::kCellOrRowMark && story.AttrsAt(at)->mark &&
         story.AttrsAt(at)->mark->kind == MarkKind::Row)
    ++at;
  return at;
}

}  // namespace

engine::model::Pos EnginePosition(const engine::model::Document& doc, const TextPlace& place) {
  const engine::model::Story& story = doc.main;
  if (!place.in_main_text || story.Empty()) return 0;
  const Pos last = story.Length() - 1;  // the final paragraph mark
  Pos paragraph = place.paragraph;
  if (place.by_lines) {
    const std::optional<Pos> text = TextStart(story, place);
    if (!text) return 0;
    paragraph = story.ParagraphEndsBefore(std::min(AfterLines(story, *text, place.lines), last));
  }
  if (paragraph < 0) return 0;
  if (paragraph >= story.ParagraphEndCount()) return last;
  const Pos start = paragraph == 0 ? 0 : story.NthParagraphEnd(paragraph - 1) + 1;
  const Pos mark = story.NthParagraphEnd(paragraph);
  return std::clamp<Pos>(start + std::max<Pos>(place.offset, 0), start, mark);
}

}  // namespace host::libreoffice
