// Tables as OpenDocument tables: rows split where their table changes, cells spanning columns
// and rows, header rows.
#include "engine/odf/write_text_impl.h"

#include <algorithm>

namespace engine::odf {

// Turns a stretch of marks lying one level deeper than the surrounding text into table:table
// elements. Table groups the marks into rows, each a pair of first mark and row mark, and passes a
// group to OneTable when the next row belongs to another table. OneTable lays the cells out in a
// grid, counts vertical merges on it, and only then writes columns and rows. Cell content goes
// back through Blocks, which calls Table again for deeper marks, so nested tables recurse and
// their output lands inside the open cell.
void StoryOut::Table(std::size_t b, std::size_t e, int depth) {
  // The rows, split into tables where the rows' table changes.
  std::vector<std::pair<std::size_t, std::size_t>> rows;  // [first mark, row mark]
  for (std::size_t i = b; i < e;) {
    std::size_t r = i;
    while (r < e && !(marks_[r].kind == MarkKind::Row && marks_[r].depth == depth)) ++r;
    if (r == e) {
      // Cells without a row mark: written as the paragraphs they hold.
      Blocks(i, e, depth);
      return;
    }
    if (!rows.empty()) {
      const RowProps* prev = marks_[rows.back().second].a->mark->row.get();
      const RowProps* cur = marks_[r].a->mark->row.get();
      // Tables are told apart by the identity of their shared properties, not by their values. A
      // row without row properties never starts a new table.
      if (prev && cur && prev->table != cur->table) {
        OneTable(rows, depth);
        rows.clear();
      }
    }
    rows.emplace_back(i, r);
    i = r + 1;
  }
  if (!rows.empty()) OneTable(rows, depth);
}

void StoryOut::OneTable(const std::vector<std::pair<std::size_t, std::size_t>>& rows, int depth) {
  const RowProps* first = marks_[rows.front().second].a->mark->row.get();
  const TableProps* tp = first && first->table ? first->table.get() : nullptr;
  std::vector<std::vector<CellInfo>> grid;
  int max_cols = 0;
  for (const auto& [b, r] : rows) {
    std::vector<CellInfo> cells;
    int col = 0;
    for (std::size_t i = b; i < r;) {
      std::size_t c = i;
      while (c < r && !(marks_[c].kind == MarkKind::Cell && marks_[c].depth == depth)) ++c;
      if (c == r) break;
      const CellProps* cp = marks_[c].a->mark->cell.get();
      // A span below 1 counts as 1, so the column position advances with each cell. Spans of 2 and
      // 1 give start columns 0 and 2 and a row width of 3.
      const int span = cp ? std::max(1, cp->grid_span) : 1;
      cells.push_back({i, c, cp, col, span});
      col += span;
      i = c + 1;
    }
    max_cols = std::max(max_cols, col);
    grid.push_back(std::move(cells));
  }
  // Rows spanned by a cell that vertical merges continue below it.
  for (std::size_t r = 0; r < grid.size(); ++r)
    for (CellInfo& cell : grid[r]) {
      if (!cell.props || cell.props->v_merge != VMerge::Restart) continue;
      for (std::size_t below = r + 1; below < grid.size(); ++below) {
        // A continuing cell is matched by its start column alone, and the first row without one
        // ends the merge. A Restart in row 0 with Continue cells in rows 1 and 2 ends with rows =
        // 3.
        auto it = std::find_if(grid[below].begin(), grid[below].end(), [&](const CellInfo& x) { return x.col == cell.col; });
        if (it == grid[below].end() || !it->props || it->props->v_merge != VMerge::Continue) break;
        ++cell.rows;
      }
    }
  // Counted in the shared TextOut, and before any cell is written, so a nested table gets a higher
  // number than the one around it.
  const int n = ++out_.tables;
  const std::string name = "Table" + std::to_string(n);
  std::string style = out_.styles.Table(tp ? tp->width : std::nullopt, tp ? tp->jc : std::nullopt);
  xml_ += "<table:table table:name=\"" + name + "\" table:style-name=\"" + style + "\">";
  if (tp && !tp->grid.empty()) {
    for (Twips w : tp->grid) xml_ += "<table:table-column table:style-name=\"" + out_.styles.Column(w) + "\"/>";
    // Rows may be wider than the stated grid: a grid of 2 widths with a widest row of 4 gets two
    // more columns without a style.
    for (int k = static_cast<int>(tp->grid.size()); k < max_cols; ++k) xml_ += "<table:table-column/>";
  } else {
    xml_ += "<table:table-column table:number-columns-repeated=\"" + std::to_string(std::max(1, max_cols)) + "\"/>";
  }
  bool in_header = false;
  for (std::size_t r = 0; r < grid.size(); ++r) {
    const RowProps* rp = marks_[rows[r].second].a->mark->row.get();
    // Header rows count only as an unbroken run from the first row; one flagged after an ordinary
    // row is written as an ordinary row.
    const bool header = rp && rp->header && (r == 0 || in_header);
    if (header && !in_header) xml_ += "<table:table-header-rows>";
    if (!header && in_header) xml_ += "</table:table-header-rows>";
    in_header = header;
    const std::string row_style = rp ? out_.styles.Row(rp->height, rp->height_rule == "exact") : std::string();
    xml_ += row_style.empty() ? "<table:table-row>" : "<table:table-row table:style-name=\"" + row_style + "\">";
    for (const CellInfo& cell : grid[r]) {
      // The cell that began the merge already spans this place, so only covered cells go here, one
      // per column, to keep later cells in their columns.
      if (cell.props && cell.props->v_merge == VMerge::Continue) {
        for (int k = 0; k < cell.span; ++k) xml_ += "<table:covered-table-cell/>";
        continue;
      }
      xml_ += "<table:table-cell office:value-type=\"string\"";
      if (cell.span > 1) xml_ += " table:number-columns-spanned=\"" + std::to_string(cell.span) + "\"";
      if (cell.rows > 1) xml_ += " table:number-rows-spanned=\"" + std::to_string(cell.rows) + "\"";
      xml_ += ">";
      // The cell mark is included because it also ends the cell's last paragraph.
      Blocks(cell.b, cell.c + 1, depth);
      xml_ += "</table:table-cell>";
      for (int k = 1; k < cell.span; ++k) xml_ += "<table:covered-table-cell/>";
    }
    xml_ += "</table:table-row>";
  }
  // Still open when the table's last row is a header row.
  if (in_header) xml_ += "</table:table-header-rows>";
  xml_ += "</table:table>";
}

}  // namespace engine::odf
