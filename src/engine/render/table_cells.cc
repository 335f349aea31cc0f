/*
 * Rebuilds table cells as rectangles from the lines laid out in them, then paints their shading
 * and borders. Collect must run before either drawing method: it groups lines into cells and row
 * extents, widens cells that hold only nested tables, stretches the rows and finally fixes each
 * cell's edges. That order matters, because placing a cell reads the finished text extents and row
 * extents. Shading belongs before borders, since border lines are centred on the cell edges and a
 * later fill would cover their inner half.
 */
#include "engine/render/table_cells.h"

#include <algorithm>

#include "engine/render/borders.h"
#include "engine/render/rules.h"

namespace engine::render {

using layout::LaidOutLine;
using model::Pos;

void TableCells::Collect(const layout::LaidOutPage& page, const std::vector<bool>& from_main, Source& src) {
  cells_.clear();
  std::map<std::pair<Pos, int>, std::size_t> by_mark;
  RowExtents rows;
  for (std::size_t i = 0; i < page.lines.size(); ++i) {
    const LaidOutLine& line = page.lines[i];
    // The line must hold at least one position, as its start is what finds its cell.
    if (!from_main[i] || line.table_depth <= 0 || line.source.end <= line.source.start) continue;
    const model::MarkProps* own = src.MarkAt(line.source.start);
    // A line holding just the row mark lies in no cell. Searching onward from it could find the
    // first cell of the next row and stretch that cell wrongly.
    if (own && own->kind == model::MarkKind::Row && line.source.end == line.source.start + 1) continue;
    AddLine(line, src, by_mark, rows);
  }
  WidenOuterCells();
  ExtendRows(rows, src);
  PlaceCells(rows);
}

// The line's cell at every depth, and its row's extent.
void TableCells::AddLine(const LaidOutLine& line, Source& src, std::map<std::pair<Pos, int>, std::size_t>& by_mark,
                         RowExtents& rows) {
  // A line in a nested table also lies in a cell of each table around it, so a line at depth 2
  // counts towards the row heights at depths 1 and 2.
  for (int d = 1; d <= line.table_depth; ++d) {
    Pos cell = src.MarkAfter(line.source.start, model::MarkKind::Cell, d);
    if (cell < 0) continue;
    Pos row = src.MarkAfter(cell, model::MarkKind::Row, d);
    if (row < 0) continue;
    // The map holds an index, not a pointer, because cells_ may reallocate as it grows.
    auto [it, fresh] = by_mark.emplace(std::make_pair(cell, d), cells_.size());
    if (fresh) {
      Cell c;
      c.mark = cell;
      c.row = row;
      c.depth = d;
      const model::MarkProps* rm = src.MarkAt(row);
      const model::CellMargins table =
          rm && rm->row && rm->row->table ? rm->row->table->cell_margins : model::CellMargins{};
      model::CellMargins own;
      if (const model::MarkProps* m = src.MarkAt(cell); m && m->cell) {
        c.vmerge = m->cell->v_merge;
        c.shading = ShadingRgb(m->cell->shading);
        own = m->cell->margins;
      }
      // The cell's own margin wins even when it is 0; with neither margin given, the default in
      // Cell stays.
      auto side = [](const std::optional<model::Twips>& a, const std::optional<model::Twips>& b, double& out) {
        if (a || b) out = static_cast<double>(a ? *a : *b);
      };
      side(own.top, table.top, c.margin_top);
      side(own.left, table.left, c.margin_left);
      side(own.bottom, table.bottom, c.margin_bottom);
      side(own.right, table.right, c.margin_right);
      cells_.push_back(c);
    }
    Cell& c = cells_[it->second];
    // Only the innermost cell takes its width from the line; outer cells are left to
    // WidenOuterCells.
    if (d == line.table_depth) {
      c.text_left = std::min(c.text_left, line.x);
      c.text_right = std::max(c.text_right, line.x + line.width);
    }
    // The row must hold text and margins: a line at y 1000, 240 high, with margins of 50 above and
    // below, spans 950 to 1290.
    const double top = line.y - c.margin_top, bottom = line.y + line.height + c.margin_bottom;
    auto [rit, rfresh] = rows.emplace(std::make_pair(row, d), std::make_pair(top, bottom));
    if (!rfresh) {
      rit->second.first = std::min(rit->second.first, top);
      rit->second.second = std::max(rit->second.second, bottom);
    }
  }
}

// Outer cells of nested tables take their width from the inner lines.
void TableCells::WidenOuterCells() {
  for (Cell& c : cells_) {
    // Anything below 1e17 is a real coordinate, not the 1e18 start value, so a cell with text of
    // its own keeps its width.
    if (c.text_left < 1e17) continue;
    for (const Cell& inner : cells_)
      if (inner.depth == c.depth + 1 && inner.mark < c.mark && inner.text_left < 1e17) {
        // The inner cell's margins are added because its box, not just its text, has to fit in the
        // outer cell.
        c.text_left = std::min(c.text_left, inner.text_left - inner.margin_left);
        c.text_right = std::max(c.text_right, inner.text_right + inner.margin_right);
      }
  }
}

// A row reaches down to the next row on the page (rows taller than their text, a row height),
// the last one at least to its stated height.
void TableCells::ExtendRows(RowExtents& rows, const Source& src) const {
  // Only bottoms change here and only tops of other rows are read, so the order of the map does
  // not affect the result.
  for (auto& [key, ext] : rows) {
    Pos next = src.NextRow(key.first, key.second);
    auto it = next >= 0 ? rows.find({next, key.second}) : rows.end();
    // A row spanning 1000 to 1240 whose successor starts at 1400 is stretched to 1400. A successor
    // that starts higher on the page, as in a following column, cannot bound this row, so the
    // stated height is used instead.
    if (it != rows.end() && it->second.first >= ext.first) {
      ext.second = std::max(ext.second, it->second.first);
      continue;
    }
    const model::MarkProps* m = src.MarkAt(key.first);
    if (m && m->row && m->row->height && m->row->height_rule != "auto")
      ext.second = std::max(ext.second, ext.first + *m->row->height);
  }
}

void TableCells::PlaceCells(RowExtents& rows) {
  for (Cell& c : cells_) {
    // Collect has an extent for every cell's row, because AddLine records both in the same pass.
    auto& ext = rows[{c.row, c.depth}];
    c.top = ext.first;
    c.bottom = ext.second;
    c.left = c.text_left - c.margin_left;
    c.right = c.text_right + c.margin_right;
  }
  // Neighbouring cells of a row meet halfway between their texts.
  for (std::size_t i = 0; i + 1 < cells_.size(); ++i) {
    Cell& a = cells_[i];
    for (std::size_t j = i + 1; j < cells_.size(); ++j) {
      Cell& b = cells_[j];
      if (b.row != a.row || b.depth != a.depth) continue;
      // With one text ending at 3000 and the next starting at 3216, both cells get the edge 3108,
      // leaving neither gap nor overlap. Overlapping texts keep the edges set from their margins.
      if (b.text_left >= a.text_right) {
        double mid = (a.text_right + b.text_left) / 2;
        a.right = mid;
        b.left = mid;
      }
      // Just the next collected cell of the same row is a neighbour; cells of other rows or depths
      // were skipped above.
      break;
    }
  }
}

void TableCells::DrawShading(cairo_t* cr) const {
  for (const Cell& c : cells_) {
    if (!c.shading) continue;
    cairo_save(cr);
    SetRgb(cr, *c.shading);
    cairo_rectangle(cr, c.left, c.top, c.right - c.left, c.bottom - c.top);
    cairo_fill(cr);
    cairo_restore(cr);
  }
}

void TableCells::DrawBorders(cairo_t* cr, Source& src) const {
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    const Cell& c = cells_[i];
    const model::MarkProps* rm = src.MarkAt(c.row);
    if (!rm || !rm->row) continue;
    EdgeSet table = src.TableBorders(*rm->row);
    EdgeSet own;
    if (const model::MarkProps* cm = src.MarkAt(c.mark); cm && cm->cell) own = EdgesOf(cm->cell->borders);
    bool first_cell = !PreviousCellInRow(i, src);
    bool last_cell = !NextCellInRow(i, src);
    // First and last are judged in the document, not on the page, so a row at the top of a
    // continued page still gets the table's inside line.
    bool first_row = src.PreviousRow(c.row, c.depth) < 0;
    bool last_row = src.NextRow(c.row, c.depth) < 0;
    auto edge = [&](const char* name, const char* outer, const char* inner, bool is_outer) {
      // A border set on the cell comes first, then the table's outer or inside border depending on
      // where the cell lies, else an absent line that draws nothing.
      if (auto l = own.Get(name)) return *l;
      if (auto l = table.Get(is_outer ? outer : inner)) return *l;
      return Line{};
    };
    Line top = edge("top", "top", "insideH", first_row);
    Line bottom = edge("bottom", "bottom", "insideH", last_row);
    // Vertically merged cells are one box: no rule inside it.
    if (c.vmerge == model::VMerge::Continue) top = Line{};
    if (!last_row && MergesDown(i, src)) bottom = Line{};
    Line left = edge("left", "left", "insideV", first_cell);
    Line right = edge("right", "right", "insideV", last_cell);
    StrokeBorder(cr, top, c.left, c.top, c.right, c.top);
    StrokeBorder(cr, bottom, c.left, c.bottom, c.right, c.bottom);
    StrokeBorder(cr, left, c.left, c.top, c.left, c.bottom);
    StrokeBorder(cr, right, c.right, c.top, c.right, c.bottom);
  }
}

// Whether the cell below cell i (in the next row, on this page) continues its vertical merge.
bool TableCells::MergesDown(std::size_t i, const Source& src) const {
  // Reads the left and right edges, so the cells must already be placed. A next row with no cells
  // collected on this page gives false, and the bottom line is kept.
  const Cell& c = cells_[i];
  Pos next_row = src.NextRow(c.row, c.depth);
  if (next_row < 0) return false;
  // The margin of 1 keeps cells that merely touch from counting as below: for a cell from 1000 to
  // 3000, one starting at 3000 fails 3000 < 2999.
  for (const Cell& b : cells_)
    if (b.row == next_row && b.depth == c.depth && b.left < c.right - 1 && b.right > c.left + 1)
      return b.vmerge == model::VMerge::Continue;
  return false;
}

bool TableCells::PreviousCellInRow(std::size_t i, const Source& src) const {
  const Cell& c = cells_[i];
  // The row's cells are the cell marks of its depth between the previous row mark and its own.
  const model::Story& s = src.story();
  for (Pos n = s.ParagraphEndsBefore(c.mark) - 1; n >= 0; --n) {
    Pos at = s.NthParagraphEnd(n);
    const model::MarkProps* m = src.MarkAt(at);
    if (!m || m->table_depth < c.depth) return false;
    // The nearest mark at this depth decides: a cell mark is the previous cell, a row mark means
    // this cell opens its row.
    if (m->table_depth == c.depth) return m->kind == model::MarkKind::Cell;
  }
  return false;
}

bool TableCells::NextCellInRow(std::size_t i, const Source& src) const {
  const Cell& c = cells_[i];
  Pos next = src.MarkAfter(c.mark + 1, model::MarkKind::Cell, c.depth);
  // The search can run on into the next row. With the row mark at 21, a cell mark found at 30
  // belongs to that next row, so this cell is the last.
  return next >= 0 && next < c.row;
}

}  // namespace engine::render
