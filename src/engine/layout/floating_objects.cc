#include "engine/layout/floating_objects.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace engine::layout {
namespace {

// Text goes beside a square-wrapped object only where at least this much width is left for it;
// a narrower side stays empty, and an object with no such side takes its height from the flow.
constexpr double kMinBeside = 1440;

}  // namespace

std::optional<Floating> ParseFloating(const model::ObjectData& o) { return o.anchor; }

double LeftInColumn(const Floating& f, const ColumnFrame& frame) {
  const Placement& p = f.horizontal;
  double ref_x = frame.column_x, ref_w = frame.column_width;
  if (p.from == RelativeTo::Page) {
    ref_x = 0;
    ref_w = frame.page_width;
  } else if (p.from == RelativeTo::Margin) {
    ref_x = frame.margin_x;
    ref_w = frame.margin_width;
  }
  double x = ref_x;
  if (p.align == "center") x = ref_x + (ref_w - f.width) / 2;
  else if (p.align == "right" || p.align == "outside") x = ref_x + ref_w - f.width;
  else if (p.align.empty() && p.percent) x = ref_x + *p.percent * ref_w;
  else if (p.align.empty() && p.offset) x = ref_x + *p.offset;
  return x - frame.column_x;
}

bool PositionedOnPage(const Floating& f) {
  return f.vertical.from == RelativeTo::Page || f.vertical.from == RelativeTo::Margin;
}

namespace {

// No line of text stands beside the object: it is wrapped top and bottom, or the side(s) text
// may use are too narrow.
bool TakesWholeWidth(const Floating& f, const ColumnFrame& frame) {
  if (f.wrap == Wrap::TopAndBottom) return true;
  const double left = LeftInColumn(f, frame);
  const double room_left = left - f.dist_left;
  const double room_right = frame.column_width - (left + f.width + f.dist_right);
  double room = std::max(room_left, room_right);
  if (f.side == WrapSide::Left) room = room_left;
  if (f.side == WrapSide::Right) room = room_right;
  return room < kMinBeside;
}

}  // namespace

double FlowHeight(const Floating& f, const ColumnFrame& frame) {
  if (f.behind || f.wrap == Wrap::None) return 0;
  return TakesWholeWidth(f, frame) ? f.height + f.dist_top + f.dist_bottom : 0;
}

double TopOnPage(const Floating& f, const ColumnFrame& frame, double para_top) {
  const Placement& p = f.vertical;
  double ref_y = 0, ref_h = frame.page_height;
  if (p.from == RelativeTo::Margin) {
    ref_y = frame.body_top;
    ref_h = frame.body_bottom - frame.body_top;
  } else if (!PositionedOnPage(f)) {
    return para_top + p.offset.value_or(0);
  }
  double y = ref_y;
  if (p.align == "center") y = ref_y + (ref_h - f.height) / 2;
  else if (p.align == "bottom" || p.align == "outside") y = ref_y + ref_h - f.height;
  else if (p.align.empty() && p.percent) y = ref_y + *p.percent * ref_h;
  else if (p.align.empty() && p.offset) y = ref_y + *p.offset;
  return y;
}

PageArea AreaAt(const Floating& f, const ColumnFrame& frame, double top) {
  PageArea a;
  a.top = top - f.dist_top;
  a.bottom = top + f.height + f.dist_bottom;
  const double x = frame.column_x + LeftInColumn(f, frame);
  a.left = x - f.dist_left;
  a.right = x + f.width + f.dist_right;
  a.whole_width = TakesWholeWidth(f, frame);
  a.sides_open = f.wrap != Wrap::TopAndBottom;
  return a;
}

std::optional<PageArea> AreaOnPage(const Floating& f, const ColumnFrame& frame) {
  if (f.behind || f.wrap == Wrap::None || !PositionedOnPage(f)) return std::nullopt;
  return AreaAt(f, frame, TopOnPage(f, frame, 0));
}

std::optional<Floating> ParseFloatingTable(const model::TableProps& table, double width, double height) {
  if (!table.position) return std::nullopt;
  Floating f = *table.position;
  f.width = width;
  f.height = height;
  return f;
}

}  // namespace engine::layout
