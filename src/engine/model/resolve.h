#pragma once
// Effective formatting: what a character, paragraph or table looks like once the document
// defaults, the style chains (basedOn), the table, paragraph and character styles, the
// numbering level and the theme fonts have been applied under the direct formatting.
//
// A Resolver answers from one Definitions object and caches the merged style chains; it is
// cheap to ask repeatedly and not safe to share between threads.

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/model/attributes.h"
#include "engine/model/props.h"
#include "engine/model/styles.h"

namespace engine::model {

struct Definitions;

// Every value decided. Fonts are family names with theme references replaced by the theme's
// fonts; an empty name means the file names none at any level.
struct EffectiveChar {
  std::string font_ascii, font_h_ansi, font_east_asia, font_cs;
  int size = 20;     // half-points
  int size_cs = 20;  // half-points
  bool bold = false, bold_cs = false, italic = false, italic_cs = false, strike = false, dstrike = false,
       caps = false, small_caps = false, vanish = false;
  Underline underline = Underline::None;
  std::optional<Color> underline_color;  // absent: the text colour
  Color color{.automatic = true};
  std::string highlight = "none";
  VertAlign vert_align = VertAlign::Baseline;
  Twips spacing = 0;  // character spacing
  int position = 0;   // half-points, raised (positive) or lowered
  int kern = 0;       // half-points: pair kerning at and above this size; 0: none
  std::string lang;
  std::string shading_fill;  // empty: none
  std::string style;         // character style id applied, empty for none
  friend bool operator==(const EffectiveChar&, const EffectiveChar&) = default;
};

struct EffectivePara {
  std::string style;  // paragraph style id in effect (the default paragraph style when unstated)
  Justification jc = Justification::Left;
  Twips ind_left = 0, ind_right = 0;
  Twips ind_first_line = 0;  // negative for a hanging indent
  Twips space_before = 0, space_after = 0;
  bool before_auto = false, after_auto = false;
  int line = 240;  // 240ths of a line (Auto) or twips (Exact, AtLeast)
  LineRule line_rule = LineRule::Auto;
  bool contextual_spacing = false, keep_next = false, keep_lines = false, page_break_before = false,
       widow_control = true, suppress_auto_hyphens = false, bidi = false;
  ParaBorders borders;
  std::optional<Shading> shading;
  std::optional<NumberingRef> numbering;  // absent, or num_id 0: not numbered
  std::vector<TabStop> tabs;              // sorted by position, Clear entries applied and removed
  int outline_level = 9;                  // 9: body text
  friend bool operator==(const EffectivePara&, const EffectivePara&) = default;
};

struct EffectiveTable {
  std::string style;
  std::optional<Twips> width;
  std::string width_type = "auto";
  Justification jc = Justification::Left;
  Twips indent = 0;
  TableBorders borders;  // the w:tblBorders in effect (direct, else the style's)
  CellMargins cell_margins;  // each side: direct, else the style's (unset: the default)
  friend bool operator==(const EffectiveTable&, const EffectiveTable&) = default;
};

// Overlays: fields engaged in `over` replace those of `base`. Tabs are concatenated (Clear
// entries kept, so a later Finish can apply them).
void Overlay(CharProps& base, const CharProps& over);
void Overlay(ParaProps& base, const ParaProps& over);
void Overlay(TableProps& base, const TableProps& over);

class Resolver {
 public:
  explicit Resolver(std::shared_ptr<const Definitions> defs);

  // The paragraph `para` (direct properties as its mark carries them), in a table with
  // properties `table` when not null.
  EffectivePara Para(const ParaProps& para, const TableProps* table = nullptr) const;
  // A character with direct properties `run` in the paragraph `para` (null: a paragraph with
  // the default style), in a table `table` when not null.
  EffectiveChar Char(const CharProps& run, const ParaProps* para = nullptr, const TableProps* table = nullptr) const;
  EffectiveTable Table(const TableProps& table) const;

  // The numbering level a paragraph's NumberingRef names, with the num's level override
  // applied; null when the numbering or the level is not defined.
  const NumberingLevel* Level(const NumberingRef& ref) const;
  // A theme font reference ("minorHAnsi", "majorBidi", ...) as a family name; "" when unknown.
  std::string ThemeFont(const std::string& ref) const;

  const Definitions& defs() const { return *defs_; }

 private:
  struct Chain {
    CharProps rpr;
    ParaProps ppr;
    TableProps tblpr;
  };
  const Chain& StyleChain(const std::string& id) const;
  std::string DefaultParagraphStyle() const;

  std::shared_ptr<const Definitions> defs_;
  mutable std::unordered_map<std::string, Chain> chains_;
  mutable std::map<std::pair<int, int>, NumberingLevel> levels_;
};

// List labels: feed every paragraph of a story in order; Next returns the label its numbering
// gives it ("1.", "a)", "•", ...) or "" for an unnumbered paragraph. Counters follow Word: a
// level restarts after a higher level is used, start overrides apply once per num.
class ListCounter {
 public:
  explicit ListCounter(const Resolver& resolver) : resolver_(resolver) {}
  std::u16string Next(const EffectivePara& para);

 private:
  const Resolver& resolver_;
  std::map<int, std::vector<int>> counters_;  // abstract id -> counter per level
  std::map<int, int> started_nums_;           // num id -> abstract id, for start overrides
};

// The label text for `value` in the number format `fmt` ("decimal", "lowerRoman", "upperLetter", ...).
std::u16string FormatNumber(int value, const std::string& fmt);

}  // namespace engine::model
