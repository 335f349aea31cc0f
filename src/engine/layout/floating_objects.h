#pragma once
// Objects anchored in a paragraph and positioned on the page rather than in a line (DrawingML
// wp:anchor, VML shapes with position:absolute, floating tables): the room they take in the
// text flow, from the anchors the model holds.
// Internal to src/engine/layout.

#include <optional>
#include <string>
#include <vector>

#include "engine/model/attributes.h"

namespace engine::layout {

using model::Placement;
using model::RelativeTo;
using model::Wrap;
using model::WrapSide;
using Floating = model::Anchor;

// The positioned object `o` describes; nullopt for an object that stands in its line.
std::optional<Floating> ParseFloating(const model::ObjectData& o);

// The position and wrap of a table that floats beside the text (`table`'s position), `width` by
// `height` twips; nullopt for a table in the flow. Its vertical position relative to text is
// measured from the top of the paragraph that follows it.
std::optional<Floating> ParseFloatingTable(const model::TableProps& table, double width, double height);

// The page around the column an object is anchored in, in twips from the page's top-left corner:
// the page, its text area (margins) and the column.
struct ColumnFrame {
  double page_width = 12240, page_height = 15840;
  double margin_x = 1440, margin_width = 9360;
  double body_top = 1440, body_bottom = 14400;
  double column_x = 1440, column_width = 9360;
};
// Where the object starts, from the column's left edge.
double LeftInColumn(const Floating& f, const ColumnFrame& frame);

// Whether the object stands at a place of the page (its vertical position is relative to the
// page or the margins) rather than moving with the text it is anchored in.
bool PositionedOnPage(const Floating& f);

// Height that `f` takes from the flow of its anchor paragraph, placed at the line it is anchored
// in: its height and distances when text cannot stand beside it (top-and-bottom wrap, or a side
// room narrower than a line should be), 0 when text flows past or beside it.
double FlowHeight(const Floating& f, const ColumnFrame& frame);

// The part of the page an object positioned on the page keeps for itself (its extent and wrap
// distances, page coordinates), for an object that text flows around. `whole_width`: no line
// stands beside it; otherwise text may, but an inline object or a table row wider than the room
// left beside it may not.
// `sides_open`: it is not wrapped top and bottom, so that a line without text, which needs no
// more than the room of its paragraph mark, may stand in a side too narrow for text.
// `left_open`, `right_open`: text may stand on that side of it (its wrap side, and room enough).
struct PageArea {
  double top = 0, bottom = 0, left = 0, right = 0;
  bool whole_width = false;
  bool sides_open = false;
  bool left_open = false, right_open = false;
};
// The stretches of a column (from its left edge, `column_x` on the page, `column_width` wide) a
// line standing over [top, top + h) may take beside the areas it meets, left to right; the
// whole column where it meets none. Empty when no side of an area it meets has room.
struct Stretch {
  double left = 0, right = 0;
};
std::vector<Stretch> StretchesBeside(const std::vector<PageArea>& areas, double column_x, double column_width, double top,
                                     double h);
std::optional<PageArea> AreaOnPage(const Floating& f, const ColumnFrame& frame);
// The same for an object whose top stands at `top` (page coordinates), however it is positioned.
PageArea AreaAt(const Floating& f, const ColumnFrame& frame, double top);
// Where the top of an object positioned on the page (or, relative to its paragraph, below
// `para_top`) stands, in page coordinates.
double TopOnPage(const Floating& f, const ColumnFrame& frame, double para_top);

}  // namespace engine::layout
