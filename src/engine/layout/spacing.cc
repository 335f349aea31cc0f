// Vertical space between paragraphs: spacing before and after, and paragraph and table borders.
#include "engine/layout/text_layout_impl.h"

#include <algorithm>
#include <cmath>

namespace engine::layout {

double TextLayout::Impl::SpaceBefore(int para, int prev, bool at_top) const {
  const ParaInfo& p = paras_[static_cast<std::size_t>(para)];
  double before = p.ep->before_auto ? (prev < 0 ? 0 : kAutoSpacing) : p.ep->space_before;
  if (prev >= 0 && p.ep->contextual_spacing && paras_[static_cast<std::size_t>(prev)].ep->style == p.ep->style) before = 0;
  (void)at_top;
  return before;
}

namespace {

double BorderExtent(const std::optional<model::BorderLine>& b) {
  if (!b || !b->Drawn()) return 0;
  return b->space * 20.0 + b->size * 20.0 / 8.0;
}

}  // namespace

namespace {

// The width of one row's border along its top or bottom edge: the widest its cells state, the
// table's (`table`) counting for the cells that state none.
double RowEdge(const Row& row, bool top, double table) {
  double rule = 0;
  bool all_stated = !row.cells.empty();
  for (const Cell& c : row.cells) {
    const auto& line = top ? (c.props ? c.props->borders.top : std::nullopt) : (c.props ? c.props->borders.bottom : std::nullopt);
    const auto stated = StatedBorder(line);
    if (stated) rule = std::max(rule, *stated);
    else all_stated = false;
  }
  return all_stated ? rule : std::max(rule, table);
}

}  // namespace

double RowRule(const Row* above, const Row* below, const model::TableBorders& table_borders) {
  // Cells state their own borders over the table's; between two rows the rule is the wider of
  // the upper row's bottom edge and the lower row's top edge.
  if (!above && !below) return 0;
  if (!above) return RowEdge(*below, true, StatedBorder(table_borders.top).value_or(0));
  if (!below) return RowEdge(*above, false, StatedBorder(table_borders.bottom).value_or(0));
  const double inside = StatedBorder(table_borders.inside_h).value_or(0);
  return std::max(RowEdge(*above, false, inside), RowEdge(*below, true, inside));
}

std::optional<double> StatedBorder(const std::optional<model::BorderLine>& line) {
  if (!line) return std::nullopt;
  if (!line->Drawn()) return 0.0;
  return line->size * 20.0 / 8.0;
}

double TextLayout::Impl::BorderTop(int para, int prev) const {
  if (para < 0) return 0;
  const auto& b = paras_[static_cast<std::size_t>(para)].ep->borders;
  if (prev >= 0 && paras_[static_cast<std::size_t>(prev)].ep->borders == b) return BorderExtent(b.between);
  return BorderExtent(b.top);
}

double TextLayout::Impl::BorderBottom(int para, int next) const {
  if (para < 0) return 0;
  const auto& b = paras_[static_cast<std::size_t>(para)].ep->borders;
  if (next >= 0 && paras_[static_cast<std::size_t>(next)].ep->borders == b) return 0;
  return BorderExtent(b.bottom);
}

double TextLayout::Impl::SpaceAfter(int para, int next) const {
  const ParaInfo& p = paras_[static_cast<std::size_t>(para)];
  double after = p.ep->after_auto ? kAutoSpacing : p.ep->space_after;
  if (next >= 0 && p.ep->contextual_spacing && paras_[static_cast<std::size_t>(next)].ep->style == p.ep->style) after = 0;
  return after;
}

}  // namespace engine::layout
