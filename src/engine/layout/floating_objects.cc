/*
 * Works out where anchored objects and floating tables stand and what room they leave for text.
 * LeftInColumn and TopOnPage turn an anchor's alignment, percentage or offset into coordinates.
 * SidesOf decides from the horizontal place which sides can hold text, and that decision feeds
 * both FlowHeight, for objects that push text down, and the PageArea that AreaAt builds.
 * StretchesBeside then cuts such areas out of the column for one line. No state is kept between
 * calls.
 */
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
  // An alignment wins over a percentage, and a percentage over an offset. An alignment not named
  // here leaves the object at the reference's left edge, even when an offset is set.
  if (p.align == "center") x = ref_x + (ref_w - f.width) / 2;
  else if (p.align == "right" || p.align == "outside") x = ref_x + ref_w - f.width;
  else if (p.align.empty() && p.percent) x = ref_x + *p.percent * ref_w;
  else if (p.align.empty() && p.offset) x = ref_x + *p.offset;
  // Negative for an object that starts left of the column: an offset of 720 from the page with the
  // column at 1440 gives -720.
  return x - frame.column_x;
}

bool PositionedOnPage(const Floating& f) {
  return f.vertical.from == RelativeTo::Page || f.vertical.from == RelativeTo::Margin;
}

namespace {

// The sides of the object text may stand on: those its wrap side allows with room enough.
struct OpenSides {
  bool left = false, right = false;
};
OpenSides SidesOf(const Floating& f, const ColumnFrame& frame) {
  if (f.wrap == Wrap::TopAndBottom) return {};
  const double left = LeftInColumn(f, frame);
  const double room_left = left - f.dist_left;
  const double room_right = frame.column_width - (left + f.width + f.dist_right);
  // Width is tested first, and the wrap side can then only close a side, never open one. In a
  // column of 9360, an object 4000 wide at 1000 with no distances has 1000 on its left (closed)
  // and 4360 on its right (open). With Largest, equal rooms keep the left.
  OpenSides o{room_left >= kMinBeside, room_right >= kMinBeside};
  if (f.side == WrapSide::Left) o.right = false;
  if (f.side == WrapSide::Right) o.left = false;
  if (f.side == WrapSide::Largest) (room_left >= room_right ? o.right : o.left) = false;
  return o;
}

// No line of text stands beside the object: it is wrapped top and bottom, or the side(s) text
// may use are too narrow.
bool TakesWholeWidth(const Floating& f, const ColumnFrame& frame) {
  const OpenSides o = SidesOf(f, frame);
  return !o.left && !o.right;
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
    // Relative to the text only the offset counts; alignment and percentage are not looked at.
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
  const OpenSides o = SidesOf(f, frame);
  a.whole_width = !o.left && !o.right;
  a.left_open = o.left;
  a.right_open = o.right;
  a.sides_open = f.wrap != Wrap::TopAndBottom;
  return a;
}

std::vector<Stretch> StretchesBeside(const std::vector<PageArea>& areas, double column_x, double column_width, double top,
                                     double h) {
  std::vector<Stretch> out{{0, column_width}};
  for (const PageArea& a : areas) {
    // Edges that merely touch do not meet: a line starting exactly at an area's bottom keeps its
    // width. Whole-width areas cut nothing here, so a full column in the result does not mean that
    // none is in the way.
    if (a.whole_width || top >= a.bottom || top + h <= a.top) continue;
    const double l = a.left - column_x, r = a.right - column_x;
    if (r <= 0 || l >= column_width) continue;
    std::vector<Stretch> next;
    for (const Stretch& s : out) {
      if (s.right <= l || s.left >= r) {
        next.push_back(s);
        continue;
      }
      // Each area cuts what the earlier ones left. In a column of 9360, an area from 3000 to 5000
      // open on both sides leaves {0, 3000} and {5000, 9360}; a second from 6000 to 7000 leaves
      // {0, 3000} and {7000, 9360}, the 1000 between them being too narrow.
      if (a.left_open && l - s.left >= kMinBeside) next.push_back({s.left, l});
      if (a.right_open && s.right - r >= kMinBeside) next.push_back({r, s.right});
    }
    out = std::move(next);
  }
  return out;
}

std::optional<PageArea> AreaOnPage(const Floating& f, const ColumnFrame& frame) {
  if (f.behind || f.wrap == Wrap::None || !PositionedOnPage(f)) return std::nullopt;
  // The 0 is not used: TopOnPage reads para_top only for objects that the test above has turned
  // away.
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
