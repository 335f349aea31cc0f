#pragma once
// Formatting as a document states it: every field optional, absent meaning "as the style or the
// document defaults say". Effective values come from resolve.h. Objects of these types are
// immutable once shared (held through std::shared_ptr<const T>), so copies of a story share them.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/model/borders.h"
#include "engine/model/color.h"
#include "engine/model/drawing.h"

namespace engine::model {

// Lengths: twips (1/20 pt) unless a name says otherwise; font sizes in half-points, as the file has them.
using Twips = std::int32_t;

enum class Underline { None, Single, Words, Double, Thick, Dotted, DottedHeavy, Dash, DashedHeavy,
                       DashLong, DashLongHeavy, DotDash, DashDotHeavy, DotDotDash, DashDotDotHeavy,
                       Wave, WavyHeavy, WavyDouble };
enum class VertAlign { Baseline, Superscript, Subscript };

struct FontNames {
  std::optional<std::string> ascii, h_ansi, east_asia, cs;
  // Theme references (w:asciiTheme ...): "minorHAnsi" and so on; resolved against the theme.
  std::optional<std::string> ascii_theme, h_ansi_theme, east_asia_theme, cs_theme;
  friend bool operator==(const FontNames&, const FontNames&) = default;
};

struct CharProps {
  std::optional<std::string> style;  // character style id (w:rStyle)
  FontNames fonts;
  std::optional<int> size;     // half-points (w:sz)
  std::optional<int> size_cs;  // half-points (w:szCs)
  std::optional<bool> bold, bold_cs, italic, italic_cs, strike, dstrike, caps, small_caps, vanish;
  std::optional<Underline> underline;
  std::optional<Color> underline_color;
  std::optional<Color> color;
  std::optional<std::string> highlight;  // w:highlight value ("yellow", ...)
  std::optional<VertAlign> vert_align;
  std::optional<Twips> spacing;   // w:spacing, character spacing
  std::optional<int> position;    // w:position, half-points
  std::optional<int> kern;        // w:kern, half-points: pair kerning from this size up (0: none)
  std::optional<std::string> lang;
  std::optional<std::string> shading_fill;  // w:shd fill
  friend bool operator==(const CharProps&, const CharProps&) = default;
};

enum class Justification { Left, Center, Right, Both, Distribute };
enum class LineRule { Auto, Exact, AtLeast };
enum class TabAlign { Left, Center, Right, Decimal, Bar, Clear };
enum class TabLeader { None, Dot, Hyphen, Underscore, Heavy, MiddleDot };

struct TabStop {
  Twips pos = 0;
  TabAlign align = TabAlign::Left;
  TabLeader leader = TabLeader::None;
  friend bool operator==(const TabStop&, const TabStop&) = default;
};

struct Shading {
  std::string val = "clear";
  Color color, fill;
  friend bool operator==(const Shading&, const Shading&) = default;
};

struct Spacing {
  std::optional<Twips> before, after;
  std::optional<bool> before_auto, after_auto;  // w:beforeAutospacing, w:afterAutospacing
  std::optional<int> line;                      // 240ths of a line (auto) or twips (exact, atLeast)
  std::optional<LineRule> line_rule;
  friend bool operator==(const Spacing&, const Spacing&) = default;
};

struct Indent {
  std::optional<Twips> left, right, first_line, hanging;
  friend bool operator==(const Indent&, const Indent&) = default;
};

struct NumberingRef {
  int num_id = 0;  // 0 switches numbering off
  int level = 0;
  friend bool operator==(const NumberingRef&, const NumberingRef&) = default;
};

struct SectionProps;

struct ParaProps {
  std::optional<std::string> style;  // paragraph style id (w:pStyle)
  std::optional<Justification> jc;
  Indent ind;
  Spacing spacing;
  std::optional<bool> contextual_spacing, keep_next, keep_lines, page_break_before, widow_control,
      suppress_auto_hyphens, bidi;
  ParaBorders borders;
  std::optional<Shading> shading;
  std::optional<NumberingRef> numbering;
  std::vector<TabStop> tabs;  // as stated; Clear entries remove inherited stops
  std::optional<int> outline_level;
  // The section this paragraph ends (w:sectPr inside w:pPr); the last section's properties
  // stand on the story's final paragraph mark.
  std::shared_ptr<const SectionProps> section;
  friend bool operator==(const ParaProps&, const ParaProps&) = default;
};

enum class SectionBreak { NextPage, Continuous, EvenPage, OddPage, NextColumn };

struct HeaderFooterRef {
  std::string kind;  // "default", "first", "even"
  std::string part;  // part name of the header or footer in the package
  friend bool operator==(const HeaderFooterRef&, const HeaderFooterRef&) = default;
};

struct SectionProps {
  SectionBreak type = SectionBreak::NextPage;
  Twips page_width = 12240, page_height = 15840;  // Letter, when the file says nothing
  bool landscape = false;
  Twips margin_top = 1440, margin_bottom = 1440, margin_left = 1440, margin_right = 1440;
  Twips margin_header = 720, margin_footer = 720, margin_gutter = 0;
  int columns = 1;
  Twips column_space = 720;
  std::vector<Twips> column_widths;  // unequal columns, when stated
  bool title_page = false;
  std::vector<HeaderFooterRef> headers, footers;
  // The w:sectPr as read, for what the fields above do not hold; only the writer uses it.
  std::string raw_xml;
  friend bool operator==(const SectionProps&, const SectionProps&) = default;
};

// Room between a cell's edges and its text (w:tblCellMar for a table's cells, w:tcMar for one
// cell), in twips; a side not stated is left to the table, its style, then the default.
struct CellMargins {
  std::optional<Twips> top, left, bottom, right;
  bool Empty() const { return !top && !left && !bottom && !right; }
  friend bool operator==(const CellMargins&, const CellMargins&) = default;
};

struct TableProps {
  std::optional<std::string> style;
  std::optional<Twips> width;       // w:tblW in twips when type is dxa
  std::string width_type = "auto";  // "dxa", "pct", "auto", "nil"
  std::optional<Justification> jc;
  std::optional<Twips> indent;
  std::vector<Twips> grid;  // w:tblGrid column widths
  TableBorders borders;  // w:tblBorders
  CellMargins cell_margins;  // w:tblCellMar
  // Where a table that floats beside the text stands (w:tblpPr); absent for a table in the flow.
  // Its width and height are left 0: they are the laid-out table's.
  std::optional<Anchor> position;
  // The w:tblBorders and the w:tblPr as read, written back unchanged; only the writer uses them.
  std::string borders_xml, raw_xml;
  friend bool operator==(const TableProps&, const TableProps&) = default;
};

struct RowProps {
  // The table this row belongs to: consecutive rows of one depth sharing this pointer form one table.
  std::shared_ptr<const TableProps> table;
  bool header = false;     // w:tblHeader
  bool cant_split = false;
  std::optional<Twips> height;
  std::string height_rule;  // "atLeast", "exact", "auto"
  int grid_before = 0, grid_after = 0;
  std::string raw_xml;  // the w:trPr as read; only the writer uses it
  friend bool operator==(const RowProps&, const RowProps&) = default;
};

enum class VMerge { None, Restart, Continue };

struct CellProps {
  std::optional<Twips> width;
  std::string width_type = "auto";
  int grid_span = 1;
  VMerge v_merge = VMerge::None;
  std::optional<Shading> shading;
  std::string v_align;      // "top", "center", "bottom"
  TableBorders borders;  // w:tcBorders (no inside rules)
  CellMargins margins;   // w:tcMar
  // The w:tcBorders and the w:tcPr as read, written back unchanged; only the writer uses them.
  std::string borders_xml, raw_xml;
  friend bool operator==(const CellProps&, const CellProps&) = default;
};

}  // namespace engine::model
