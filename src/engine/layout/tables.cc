// Tables: cell widths, the lines of cells as slices, and rows placed on pages.
#include "engine/layout/text_layout_impl.h"

#include <algorithm>
#include <cmath>
#include "engine/layout/page_state.h"

namespace engine::layout {

std::vector<double> TextLayout::Impl::CellWidths(const Table& t, const Row& r, double width) const {
  std::vector<double> out;
  const auto* tp = t.props;
  std::vector<Twips> grid = tp ? tp->grid : std::vector<Twips>{};
  int col = r.props ? r.props->grid_before : 0;
  bool grid_ok = !grid.empty();
  // A table as wide as a share of the column (w:tblW in fiftieths of a percent) has its grid
  // scaled to that width.
  double scale = 1;
  if (grid_ok && tp && tp->width_type == "pct" && tp->width && *tp->width > 0) {
    double sum = 0;
    for (Twips g : grid) sum += static_cast<double>(g);
    if (sum > 0) scale = width * static_cast<double>(*tp->width) / 5000.0 / sum;
  }
  for (const Cell& c : r.cells) {
    int span = c.props ? std::max(1, c.props->grid_span) : 1;
    double w = 0;
    if (grid_ok && col + span <= static_cast<int>(grid.size())) {
      for (int k = col; k < col + span; ++k) w += grid[static_cast<std::size_t>(k)] * scale;
    } else if (c.props && c.props->width && *c.props->width > 0 && c.props->width_type == "dxa") {
      w = *c.props->width;
    } else {
      // Neither the grid nor the cell gives a width (a width of 0 is none): the row's cells
      // share the column.
      w = width / std::max<std::size_t>(1, r.cells.size());
    }
    col += span;
    out.push_back(w);
  }
  return out;
}

TextLayout::Impl::CellBox TextLayout::Impl::CellMarginsOf(const model::EffectiveTable& et, const Cell& c) {
  const model::CellMargins own = c.props ? c.props->margins : model::CellMargins{};
  auto side = [&](const std::optional<Twips>& cell, const std::optional<Twips>& table, double fallback) {
    return static_cast<double>(cell ? *cell : table ? *table : fallback);
  };
  return {side(own.top, et.cell_margins.top, 0), side(own.left, et.cell_margins.left, kCellMargin),
          side(own.bottom, et.cell_margins.bottom, 0), side(own.right, et.cell_margins.right, kCellMargin)};
}

void TextLayout::Impl::CellSlices(const model::EffectiveTable& et, const Cell& c, double cell_width, double x, int depth,
                                  std::vector<Slice>& out, double& height) {
  const CellBox m = CellMarginsOf(et, c);
  const std::size_t first = out.size();
  FlowSlices(c.items, std::max(60.0, cell_width - m.left - m.right), x + m.left, depth, out, height);
  for (std::size_t s = first; s < out.size(); ++s) out[s].y += m.top;
  height += m.top + m.bottom;
}

// Lays out items one under another without page breaks (a table cell): every line as a slice.
void TextLayout::Impl::FlowSlices(const std::vector<Item>& items, double width, double x, int depth,
                                  std::vector<Slice>& out, double& height) {
  double y = 0;
  int prev = -1;
  double prev_after = 0;
  for (std::size_t k = 0; k < items.size(); ++k) {
    const Item& it = items[k];
    if (it.table) {
      y += prev_after + BorderBottom(prev, -1);
      prev_after = 0;
      double h = 0;
      std::size_t first = out.size();
      TableSlices(*it.table, width, x, depth + 1, out, h);
      for (std::size_t s = first; s < out.size(); ++s) out[s].y += y;
      y += h;
      prev = -1;
      continue;
    }
    int next = (k + 1 < items.size() && !items[k + 1].table) ? items[k + 1].para : -1;
    ParaM& m = Measure(it.para, width);
    double before = SpaceBefore(it.para, prev, prev < 0);
    if (prev < 0 && k == 0) before = paras_[static_cast<std::size_t>(it.para)].ep->before_auto ? 0 : before;
    y += Gap(prev_after, before) + BorderBottom(prev, it.para) + BorderTop(it.para, prev);
    for (std::size_t l = 0; l < m.lines.size(); ++l) {
      out.push_back(Slice{y, m.lines[l].height, x, it.para, static_cast<int>(l), depth});
      y += m.lines[l].height;
    }
    prev_after = SpaceAfter(it.para, next);
    prev = it.para;
  }
  y += prev_after + BorderBottom(prev, -1);
  height = y;
}

void TextLayout::Impl::TableSlices(const Table& t, double width, double x, int depth, std::vector<Slice>& out,
                                   double& height) {
  double y = 0;
  const model::EffectiveTable et = TableFormat(t);
  const model::TableBorders& borders = et.borders;
  for (std::size_t ri = 0; ri < t.rows.size(); ++ri) {
    const Row& r = t.rows[ri];
    // The horizontal rule above the row is part of its height.
    y += RowRule(ri > 0 ? &t.rows[ri - 1] : nullptr, &r, borders);
    std::vector<double> widths = CellWidths(t, r, width);
    double row_h = 0;
    std::size_t first = out.size();
    double cx = x;
    for (std::size_t c = 0; c < r.cells.size(); ++c) {
      double h = 0;
      CellSlices(et, r.cells[c], widths[c], cx, depth, out, h);
      row_h = std::max(row_h, h);
      cx += widths[c];
    }
    if (r.props && r.props->height) {
      if (r.props->height_rule == "exact") row_h = *r.props->height;
      else row_h = std::max<double>(row_h, *r.props->height);
    }
    for (std::size_t s = first; s < out.size(); ++s) out[s].y += y;
    if (r.mark_para >= 0) out.push_back(Slice{y + row_h, 0, x, r.mark_para, -1, depth});
    y += row_h;
  }
  if (!t.rows.empty()) y += RowRule(&t.rows.back(), nullptr, borders);
  height = y;
}

bool TextLayout::Impl::PlaceFloatingTable(PageState& ps, const Table& t, std::size_t k) {
  if (!t.props || !t.props->position) return false;
  std::vector<Slice> slices;
  double height = 0, width = 0;
  TableSlices(t, ps.ColW(), 0, 1, slices, height);
  for (const Row& r : t.rows) {
    double w = 0;
    for (double c : CellWidths(t, r, ps.ColW())) w += c;
    width = std::max(width, w);
  }
  std::optional<Floating> f = ParseFloatingTable(*t.props, width, height);
  if (!f) return false;
  ps.cur_item = k;
  ps.in_table = true;
  // Positioned relative to the text, it stands below where the next paragraph starts, and goes
  // to the next column with it when it does not fit there.
  ColumnFrame frame = FrameOf(ps.geom, ps.ColX(), ps.ColW());
  double top = TopOnPage(*f, frame, ps.y);
  if (!PositionedOnPage(*f) && top + height > ps.Bottom() + 0.01 && !ps.page_empty) {
    ps.NextColumn(true);
    frame = FrameOf(ps.geom, ps.ColX(), ps.ColW());
    top = TopOnPage(*f, frame, ps.y);
  }
  // One positioned on the page stays inside the page's text area, as LibreOffice keeps it.
  if (PositionedOnPage(*f)) top = std::max(ps.page_top, std::min(top, ps.Bottom() - height));
  const double left = LeftInColumn(*f, frame);
  for (const Slice& s : slices) ps.Emit(s.para, s.line, ps.ColX() + left + s.x, top + s.y, s.h, s.depth);
  // The flow goes on where the table was met: the spacing after the paragraph before it still
  // holds, and the page is still empty when nothing but the table is on it. The first line of
  // the paragraph a table is positioned from stands at that paragraph's top, beside the table.
  (PositionedOnPage(*f) ? ps.areas : ps.pending_areas).push_back(AreaAt(*f, frame, top));
  return true;
}

TextLayout::Impl::MeasuredRow TextLayout::Impl::MeasureRow(const model::EffectiveTable& et, const Table& t, std::size_t r,
                                                           double width) {
  const Row& row = t.rows[r];
  MeasuredRow out;
  const std::vector<double> widths = CellWidths(t, row, width);
  out.cells.resize(row.cells.size());
  for (const Cell& cell : row.cells) out.margins.push_back(CellMarginsOf(et, cell));
  // The horizontal rule above the row (and below the last) is part of its height.
  const double rule_above = RowRule(r > 0 ? &t.rows[r - 1] : nullptr, &row, et.borders);
  const double rule_below = r + 1 == t.rows.size() ? RowRule(&row, nullptr, et.borders) : 0.0;
  double cx = et.indent;
  for (std::size_t c = 0; c < row.cells.size(); ++c) {
    double h = 0;
    CellSlices(et, row.cells[c], widths[c], cx, 1, out.cells[c], h);
    out.height = std::max(out.height, h);
    cx += widths[c];
  }
  const bool exact = row.props && row.props->height && row.props->height_rule == "exact";
  if (row.props && row.props->height) out.height = exact ? *row.props->height : std::max<double>(out.height, *row.props->height);
  if (rule_above > 0 || rule_below > 0) {
    for (auto& cs : out.cells)
      for (auto& sl : cs) sl.y += rule_above;
    out.height += rule_above + rule_below;
  }
  out.cant_split = (row.props && row.props->cant_split) || exact;
  return out;
}

double TextLayout::Impl::MeasuredRow::FirstLines() const {
  double need = 0;
  for (std::size_t c = 0; c < cells.size(); ++c)
    if (!cells[c].empty()) need = std::max(need, cells[c].front().y + cells[c].front().h + margins[c].bottom);
  return need;
}

std::size_t TextLayout::Impl::HeaderRows(const Table& t) {
  std::size_t headers = 0;
  while (headers < t.rows.size() && t.rows[headers].props && t.rows[headers].props->header) ++headers;
  return headers;
}

double TextLayout::Impl::TableStartHeight(const Table& t, double width) {
  if (t.rows.empty()) return 0;
  const model::EffectiveTable et = TableFormat(t);
  // Header rows go whole, and with the first line of the row after them; a table of header rows
  // only (or of one row that cannot split) needs its first row whole.
  const std::size_t headers = HeaderRows(t);
  double need = 0;
  for (std::size_t r = 0; r < headers && r < t.rows.size(); ++r) need += MeasureRow(et, t, r, width).height;
  if (headers >= t.rows.size()) return need;
  const MeasuredRow first = MeasureRow(et, t, headers, width);
  return need + (first.cant_split ? first.height : first.FirstLines());
}

// Places a measured row, splitting it at the page bottom where it does not fit; a page it goes
// on to starts `header_repeat` lower, under the repeated header rows. A row split between
// pages keeps each cell's margins on both parts: the bottom margin fits above the page's bottom
// with the lines that stay, the text that goes on stands below the top margin.
void TextLayout::Impl::PlaceRowSlices(PageState& ps, const std::vector<std::vector<Slice>>& cells,
                                      const std::vector<CellBox>& margins, double row_h, bool cant_split,
                                      double header_repeat) {
  std::vector<std::size_t> next(cells.size(), 0);
  std::vector<double> offset(cells.size(), 0);
  while (true) {
    double top = ps.y;
    double used = 0;
    bool placed_any = false;
    bool left = false;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      const auto& cs = cells[c];
      while (next[c] < cs.size()) {
        const Slice& s = cs[next[c]];
        double sy = s.y - offset[c];
        bool fits = top + sy + s.h + margins[c].bottom <= ps.Bottom() + 0.01 || (cant_split && ps.page_empty);
        if (!fits && !(ps.page_empty && !placed_any && next[c] == 0)) break;
        ps.Emit(s.para, s.line, ps.ColX() + s.x, top + sy, s.h, s.depth);
        used = std::max(used, sy + s.h);
        placed_any = true;
        ++next[c];
      }
      if (next[c] < cs.size()) left = true;
    }
    if (!left) {
      // A continued row is as tall as what remains of it.
      double rest = 0;
      for (std::size_t c = 0; c < cells.size(); ++c)
        if (!cells[c].empty())
          rest = std::max(rest, cells[c].back().y + cells[c].back().h + margins[c].bottom - offset[c]);
      ps.y = top + (offset == std::vector<double>(cells.size(), 0) ? row_h : std::max(rest, used));
      ps.page_empty = false;
      break;
    }
    // Nothing more fits on this page: continue on the next.
    for (std::size_t c = 0; c < cells.size(); ++c)
      offset[c] = next[c] < cells[c].size() ? cells[c][next[c]].y - margins[c].top : 0;
    ps.page_empty = false;
    ps.NextColumn(true);
    ps.y += header_repeat;
  }
}

void TextLayout::Impl::PlaceTable(PageState& ps, const Table& t, std::size_t k) {
  ps.TakePendingAreas();
  if (PlaceFloatingTable(ps, t, k)) return;
  ps.cur_item = k;
  ps.in_table = true;
  if (ps.prev_para >= 0 && !ps.page_empty) ps.y += SpaceAfter(ps.prev_para, -1) + BorderBottom(ps.prev_para, -1);
  ps.prev_para = -1;
  model::EffectiveTable et = TableFormat(t);
  const double indent = et.indent;

  // Header rows: repeated at the top of every page the table continues on, and not left alone
  // at the bottom of a page: they go with the first line of the first row after them.
  const std::size_t headers = HeaderRows(t);
  double header_h = 0;
  if (headers > 0 && headers < t.rows.size() && !ps.page_empty) {
    const double need = TableStartHeight(t, ps.ColW());
    if (ps.y + need > ps.Bottom() + 0.01 && need <= ps.page_bottom - ps.page_top) ps.NextColumn(true);
  }

  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    const Row& row = t.rows[r];
    const MeasuredRow mr = MeasureRow(et, t, r, ps.ColW());
    if (r < headers) header_h += mr.height;
    const bool cant_split = mr.cant_split || r < headers;
    const double body_h = ps.page_bottom - ps.page_top;
    // Header rows repeat on a page the row goes on to while they take less than half of it.
    const double header_repeat = headers > 0 && r >= headers && header_h < body_h / 2 ? header_h : 0.0;

    if (ps.y + mr.height > ps.Bottom() + 0.01 && !ps.page_empty &&
        (cant_split || ps.y + mr.FirstLines() > ps.Bottom() + 0.01)) {
      ps.NextColumn(true);
      ps.y += header_repeat;
    }
    PlaceRowSlices(ps, mr.cells, mr.margins, mr.height, cant_split, header_repeat);
    if (row.mark_para >= 0) ps.Emit(row.mark_para, -1, ps.ColX() + indent, ps.y, 0, 1);
  }
}

}  // namespace engine::layout
