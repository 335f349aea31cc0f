// Tables: their columns, rows and cells, cells spanning columns and rows as Word's merged cells.
#include "engine/odf/read_text_impl.h"

#include <algorithm>

namespace engine::odf {

// Nesting is bounded here because cells can hold tables again. depth_ counts the open tables and
// is the table_depth that EmitMark stamps on each mark, so it is raised just before the rows are
// read and lowered right after. Text following the table then gets the outer depth back, which
// Cell and Finish compare against.
void TextReader::Table(const pugi::xml_node& t) {
  if (depth_ >= 64) {
    ctx_.sink.Add(part_, "table nested deeper than 64 levels passed over");
    return;
  }
  TableProps tp;
  const std::string style = t.attribute("table:style-name").value();
  if (auto w = ctx_.styles.TableWidth(scope_, style)) {
    tp.width = *w;
    tp.width_type = "dxa";
  }
  tp.jc = ctx_.styles.TableAlign(scope_, style);
  Columns(t, tp.grid);
  // Frozen once the grid is complete: every row's properties point to this one object instead of
  // holding a copy.
  auto table = std::make_shared<const TableProps>(std::move(tp));
  ++depth_;
  // Both vectors are indexed by grid column and live as long as this table, so a nested table
  // starts with its own. -1 means that no cell reaches down into the column. The 64 extra places
  // allow for rows wider than the declared grid, and Row enlarges the vectors when even those run
  // out.
  std::vector<int> vspan_until(table->grid.size() + 64, -1), vspan_cols(table->grid.size() + 64, 0);
  int row_index = 0;
  Rows(t, table, false, row_index, vspan_until, vspan_cols);
  --depth_;
}

// Groups are flattened depth first, so the grid comes out in document order. It stops at 64
// columns however the repeats add up, and a column without a known width still takes its place as
// 0, which keeps the later indexes right.
void TextReader::Columns(const pugi::xml_node& container, std::vector<Twips>& grid) {
  for (pugi::xml_node c = container.first_child(); c; c = c.next_sibling()) {
    if (Is(c, "table:table-column")) {
      const int repeat = std::clamp(c.attribute("table:number-columns-repeated").as_int(1), 1, 64);
      const Twips w = ctx_.styles.ColumnWidth(scope_, c.attribute("table:style-name").value()).value_or(0);
      for (int k = 0; k < repeat && grid.size() < 64; ++k) grid.push_back(w);
    } else if (Is(c, "table:table-columns") || Is(c, "table:table-header-columns") || Is(c, "table:table-column-group")) {
      Columns(c, grid);
    }
  }
}

// row_index is passed by reference so that it runs on through header rows and groups; a cell's
// last spanned row is stored as such an index and would miss its rows if a group began again at 0.
// Everything inside table:table-header-rows counts as header, nested groups included. Column
// elements are passed over because Columns has read them already.
void TextReader::Rows(const pugi::xml_node& container, const std::shared_ptr<const TableProps>& table, bool header,
                      int& row_index, std::vector<int>& vspan_until, std::vector<int>& vspan_cols) {
  for (pugi::xml_node r = container.first_child(); r; r = r.next_sibling()) {
    if (Is(r, "table:table-row")) {
      const int repeat = std::clamp(r.attribute("table:number-rows-repeated").as_int(1), 1, 1000);
      // A repeated row is read anew each time, so its content goes into the story once per repeat,
      // each with its own index. The bound of 1000 keeps a huge repeat count from multiplying the
      // content without end.
      for (int k = 0; k < repeat; ++k) Row(r, table, header, row_index++, vspan_until, vspan_cols);
    } else if (Is(r, "table:table-header-rows")) {
      Rows(r, table, true, row_index, vspan_until, vspan_cols);
    } else if (Is(r, "table:table-rows") || Is(r, "table:table-row-group")) {
      Rows(r, table, header, row_index, vspan_until, vspan_cols);
    } else if (Is(r, "text:soft-page-break") || Is(r, "table:table-columns") || Is(r, "table:table-column") ||
               Is(r, "table:table-header-columns") || Is(r, "table:table-column-group") || r.type() != pugi::node_element ||
               Silent(r)) {
    } else if (IsChangeMark(r)) {
      ChangeMark(r, true);
    } else {
      Unknown(r);
    }
  }
}

// Columns past the end of the grid add nothing: with a grid of 1000, 2000, 1500, column 1 and span
// 5 the result is 3500. A result of 0 means no width is known, and the callers then leave the
// cell's width unset.
Twips TextReader::GridWidth(const TableProps& t, std::size_t col, int span) const {
  Twips w = 0;
  for (std::size_t c = col; c < col + static_cast<std::size_t>(span) && c < t.grid.size(); ++c) w += t.grid[c];
  return w;
}

void TextReader::Row(const pugi::xml_node& tr, const std::shared_ptr<const TableProps>& table, bool header,
                     int row_index, std::vector<int>& vspan_until, std::vector<int>& vspan_cols) {
  RowProps rp;
  rp.table = table;
  rp.header = header;
  bool exact = false;
  if (auto h = ctx_.styles.RowHeight(scope_, tr.attribute("table:style-name").value(), &exact)) {
    rp.height = *h;
    rp.height_rule = exact ? "exact" : "atLeast";
  }
  auto row = std::make_shared<const RowProps>(std::move(rp));
  std::size_t col = 0;
  int cells = 0;
  // Has to run before either vector is indexed at a column; both grow together so that one check
  // on the size covers them.
  auto ensure = [&](std::size_t c) {
    if (c >= vspan_until.size()) {
      vspan_until.resize(c + 1, -1);
      vspan_cols.resize(c + 1, 0);
    }
  };
  for (pugi::xml_node c = tr.first_child(); c; c = c.next_sibling()) {
    if (Is(c, "table:table-cell")) {
      const int span = std::clamp(c.attribute("table:number-columns-spanned").as_int(1), 1, 64);
      const int rows = std::clamp(c.attribute("table:number-rows-spanned").as_int(1), 1, 100000);
      const int repeat = std::clamp(c.attribute("table:number-columns-repeated").as_int(1), 1, 64);
      for (int k = 0; k < repeat; ++k) {
        CellProps cp;
        cp.grid_span = span;
        if (Twips w = GridWidth(*table, col, span); w > 0) {
          cp.width = w;
          cp.width_type = "dxa";
        }
        ensure(col);
        // The row stored is the last one covered, inclusive: a cell in row 2 spanning 3 rows
        // stores 4, so rows 3 and 4 continue it and row 5 does not. The cell's column span is
        // stored beside it, since the covered cells below do not state it.
        if (rows > 1) {
          cp.v_merge = VMerge::Restart;
          vspan_until[col] = row_index + rows - 1;
          vspan_cols[col] = span;
        } else {
          // Clears what an earlier cell left in this column, so that no later row continues a cell
          // that has been replaced.
          vspan_until[col] = -1;
        }
        Cell(c, std::make_shared<const CellProps>(std::move(cp)));
        ++cells;
        col += static_cast<std::size_t>(span);
      }
    } else if (Is(c, "table:covered-table-cell")) {
      const int repeat = std::clamp(c.attribute("table:number-columns-repeated").as_int(1), 1, 64);
      for (int k = 0; k < repeat; ++k) {
        ensure(col);
        if (vspan_until[col] >= row_index && vspan_cols[col] > 0) {
          // The continuation of a cell spanning rows: Word's vertically merged cell.
          CellProps cp;
          cp.grid_span = vspan_cols[col];
          cp.v_merge = VMerge::Continue;
          if (Twips w = GridWidth(*table, col, cp.grid_span); w > 0) {
            cp.width = w;
            cp.width_type = "dxa";
          }
          Cell(c, std::make_shared<const CellProps>(std::move(cp)));
          ++cells;
          const int span = vspan_cols[col];
          col += static_cast<std::size_t>(span);
          k += span - 1;
        } else {
          ++col;  // covered by a cell spanning columns of this row
        }
      }
    } else if (IsChangeMark(c)) {
      ChangeMark(c, true);
    } else if (c.type() == pugi::node_element && !Silent(c) && !Is(c, "text:soft-page-break")) {
      Unknown(c);
    }
  }
  // A row that gave no cell still gets one empty cell mark, so a row mark never stands without a
  // cell before it.
  if (cells == 0) EmitMark(MarkKind::Cell, empty_para_, empty_char_, std::make_shared<const CellProps>());
  EmitMark(MarkKind::Row, empty_para_, empty_char_, nullptr, row);
}

// The cell's last paragraph mark is still held back after Blocks, so it can be turned into the
// cell mark and keep its paragraph properties and revisions. That is done only if this cell made
// the mark (marks_ has grown) and it belongs to this table's depth. An empty cell, or one ending
// in a nested table whose row mark is held, gets a cell mark of its own.
void TextReader::Cell(const pugi::xml_node& tc, std::shared_ptr<const CellProps> cell) {
  const int before = marks_;
  Blocks(tc);
  if (held_ && marks_ > before && held_->mark.kind == MarkKind::Paragraph && held_->mark.table_depth == depth_) {
    held_->c = kCellOrRowMark;
    held_->mark.kind = MarkKind::Cell;
    held_->mark.cell = std::move(cell);
    return;
  }
  EmitMark(MarkKind::Cell, empty_para_, empty_char_, std::move(cell));
}

}  // namespace engine::odf
