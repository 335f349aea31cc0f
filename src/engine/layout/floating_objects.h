#pragma once
// Objects anchored in a paragraph and positioned on the page rather than in a line (DrawingML
// wp:anchor, VML shapes with position:absolute): their size, position and the way text flows
// around them, read from the object's XML, and the room they take in the text flow.
// Internal to src/engine/layout.

#include <optional>
#include <string>

#include "engine/model/attributes.h"

namespace engine::layout {

enum class Wrap { None, TopAndBottom, Square, Tight, Through };
enum class WrapSide { Both, Left, Right, Largest };
// What a position is measured from (wp:positionH/V relativeFrom).
enum class RelativeTo { Column, Margin, Page, Paragraph, Line, Character, Other };

// One axis of an object's position: an offset (twips) or an alignment, from a reference.
struct Placement {
  RelativeTo from = RelativeTo::Column;
  std::optional<double> offset;          // wp:posOffset, twips
  std::optional<double> percent;         // wp14:pctPos?Offset, share of the reference (0..1)
  std::string align;                     // wp:align: left, center, right, top, bottom, inside, outside
};

struct Floating {
  double width = 0, height = 0;  // twips
  Wrap wrap = Wrap::None;
  WrapSide side = WrapSide::Both;
  bool behind = false;  // drawn behind the text
  double dist_top = 0, dist_bottom = 0, dist_left = 0, dist_right = 0;  // twips
  Placement horizontal, vertical;
};

// The positioned object `o` describes; nullopt for an object that stands in its line.
std::optional<Floating> ParseFloating(const model::ObjectData& o);

// The position and wrap of a table that floats beside the text (w:tblpPr in `tbl_pr_xml`, its
// w:tblPr as read), `width` by `height` twips; nullopt for a table in the flow. Its vertical
// position relative to text is measured from the top of the paragraph that follows it.
std::optional<Floating> ParseFloatingTable(const std::string& tbl_pr_xml, double width, double height);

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
struct PageArea {
  double top = 0, bottom = 0, left = 0, right = 0;
  bool whole_width = false;
  bool sides_open = false;
};
std::optional<PageArea> AreaOnPage(const Floating& f, const ColumnFrame& frame);
// The same for an object whose top stands at `top` (page coordinates), however it is positioned.
PageArea AreaAt(const Floating& f, const ColumnFrame& frame, double top);
// Where the top of an object positioned on the page (or, relative to its paragraph, below
// `para_top`) stands, in page coordinates.
double TopOnPage(const Floating& f, const ColumnFrame& frame, double para_top);

}  // namespace engine::layout
