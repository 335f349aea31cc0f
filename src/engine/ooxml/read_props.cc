/*
 * Turns WordprocessingML property elements into the model's property structs, one parser to an
 * element kind, working from the given node alone. Small converters (OnOff, Int, Measure,
 * ParseColor, ParseDate) read the attribute text and answer bad input with nullopt or a default,
 * not an error; the element parsers are built on them. Optional fields stay unset where the file
 * says nothing, so absent can be told from stated. The table, row, cell and section parsers also
 * keep the element's own XML beside the parsed values. A revision's date passes through ParseDate,
 * then SetDateText, and comes back through WrittenDate. The only state kept between calls is a
 * per-thread list of author names.
 */
#include "engine/ooxml/read_props.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string_view>

#include "engine/ooxml/enum_names.h"
#include "engine/ooxml/read_drawing.h"
#include "engine/ooxml/write_props.h"

namespace engine::ooxml {

using namespace engine::model;

namespace {

// Gives "" rather than null for a missing attribute or a null node (pugixml's rule), so callers
// can pass the result of child() without testing it first.
const char* Val(const pugi::xml_node& n) { return n.attribute("w:val").value(); }

std::optional<Justification> ParseJc(const char* v) { return FromName(kJustificationNames, v); }

// An absent or unknown w:val is a single underline.
Underline ParseUnderline(const char* v) { return FromName(kUnderlineNames, v).value_or(Underline::Single); }

// Size and space are kept as the file's plain numbers, with no conversion to twips; a missing or
// unreadable one is 0.
BorderLine ParseBorder(const pugi::xml_node& n) {
  BorderLine b;
  b.style = Val(n);
  // The style is never left empty: a border element without w:val counts as "none".
  if (b.style.empty()) b.style = "none";
  b.size = Int(n.attribute("w:sz").value()).value_or(0);
  b.space = Int(n.attribute("w:space").value()).value_or(0);
  b.color = ParseColor(n.attribute("w:color").value());
  // Set after ParseColor, which returns a fresh Color: in the other order the assignment would
  // wipe the theme name.
  b.color.theme_color = n.attribute("w:themeColor").value();
  return b;
}

Shading ParseShading(const pugi::xml_node& n) {
  Shading s;
  s.val = Val(n);
  s.color = ParseColor(n.attribute("w:color").value());
  s.fill = ParseColor(n.attribute("w:fill").value());
  s.fill.theme_color = n.attribute("w:themeFill").value();
  return s;
}

// The side a child of w:tblBorders, w:tcBorders, w:tblCellMar or w:tcMar stands for: top, left,
// bottom, right, insideH, insideV (0 to 5; w:start and w:end standing for left and right), -1
// for another element.
int TableSide(std::string_view name) {
  if (name == "w:top") return 0;
  if (name == "w:left" || name == "w:start") return 1;
  if (name == "w:bottom") return 2;
  if (name == "w:right" || name == "w:end") return 3;
  if (name == "w:insideH") return 4;
  if (name == "w:insideV") return 5;
  return -1;
}

// w:tblBorders or w:tcBorders: each side element.
TableBorders ParseTableBorders(const pugi::xml_node& n) {
  TableBorders t;
  // The order must match the numbers TableSide returns, since its result indexes this array
  // directly: w:insideH gives 4, which is &t.inside_h.
  std::optional<BorderLine>* const sides[] = {&t.top, &t.left, &t.bottom, &t.right, &t.inside_h, &t.inside_v};
  for (pugi::xml_node side : n.children()) {
    const int k = TableSide(side.name());
    // Unknown children (-1) are passed over. When a side occurs twice, or as both w:left and
    // w:start, the later element wins.
    if (k >= 0) *sides[k] = ParseBorder(side);
  }
  return t;
}

// w:tblpPr: a table floating beside the text. Anchors: "text" is the column (across) and the
// paragraph (down); a missing vertical anchor is the margin, a missing horizontal one the column.
Anchor ParseTablePosition(const pugi::xml_node& n) {
  // A missing attribute reads as "", which strtod turns into 0, so an unstated distance or offset
  // is 0.
  auto twips = [&](const char* name) { return std::strtod(n.attribute(name).value(), nullptr); };
  // "text" means a different thing on each axis, so the caller passes its meaning along with the
  // value for a missing attribute; other names go to ParseRelativeTo.
  auto anchor = [](const std::string& v, RelativeTo text, RelativeTo missing) {
    if (v.empty()) return missing;
    return v == "text" ? text : ParseRelativeTo(v);
  };
  Anchor f;
  f.wrap = Wrap::Square;
  f.dist_left = twips("w:leftFromText");
  f.dist_right = twips("w:rightFromText");
  f.dist_top = twips("w:topFromText");
  f.dist_bottom = twips("w:bottomFromText");
  f.horizontal.from = anchor(n.attribute("w:horzAnchor").value(), RelativeTo::Column, RelativeTo::Column);
  f.vertical.from = anchor(n.attribute("w:vertAnchor").value(), RelativeTo::Paragraph, RelativeTo::Margin);
  // An alignment (w:tblpXSpec, w:tblpYSpec) wins over the offset.
  f.horizontal.offset = twips("w:tblpX");
  f.vertical.offset = twips("w:tblpY");
  f.horizontal.align = n.attribute("w:tblpXSpec").value();
  const std::string y_spec = n.attribute("w:tblpYSpec").value();
  // "inline" is not handed on as an alignment: align keeps its initial value and the w:tblpY
  // offset read above remains.
  if (y_spec != "inline") f.vertical.align = y_spec;
  return f;
}

// The width's type as written; without one the number is in twips ("dxa"), so callers never see an
// empty type.
std::string WidthType(const pugi::xml_node& n) {
  std::string t = n.attribute("w:type").value();
  return t.empty() ? "dxa" : t;
}

}  // namespace

// Three answers: nullopt lets a style or default decide, while false is an explicit off. Callers
// that need a plain flag add value_or(false).
std::optional<bool> OnOff(const pugi::xml_node& el) {
  if (!el) return std::nullopt;
  pugi::xml_attribute a = el.attribute("w:val");
  if (!a) return true;
  std::string_view v = a.value();
  // Only these four spellings are off; other text, an empty value included, counts as on.
  return !(v == "0" || v == "false" || v == "off" || v == "none");
}

// Reads the leading number and ignores what follows it, rounding halves away from zero: "12.6"
// gives 13, "-2.5" gives -3. Text that does not start with a number gives nullopt.
std::optional<int> Int(const char* text) {
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  double d = std::strtod(text, &end);
  // The bounds lie inside a 32-bit int, so the rounding and the cast below cannot overflow;
  // isfinite turns away "inf" and "nan", which strtod accepts.
  if (end == text || !std::isfinite(d) || d > 2e9 || d < -2e9) return std::nullopt;
  return static_cast<int>(std::lround(d));
}

std::optional<int> HalfPoints(const char* text) {
  std::optional<int> v = Int(text);
  // A number outside the range is pulled to its edge, not refused: "0" becomes 1 and "5000"
  // becomes 3276. Unreadable text stays nullopt.
  if (v) v = std::clamp(*v, 1, 3276);
  return v;
}

// Converts by the unit that follows the number, through 1440 twips to the inch: "12pt" is 240, and
// "2.5cm" is 2.5 * 1440 / 2.54 = 1417.3, rounded to 1417.
std::optional<Twips> Measure(const char* text) {
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  double d = std::strtod(text, &end);
  if (end == text || !std::isfinite(d)) return std::nullopt;
  // Whatever strtod did not consume is the unit. Only white space at the end is trimmed, so "12pt
  // " is read, while "12 pt" leaves " pt", which matches no unit.
  std::string_view unit = end;
  while (!unit.empty() && (unit.back() == ' ' || unit.back() == '\t' || unit.back() == '\n' || unit.back() == '\r'))
    unit.remove_suffix(1);
  double twips = 0;
  if (unit.empty()) twips = d;
  else if (unit == "pt") twips = d * 20;
  else if (unit == "in") twips = d * 1440;
  else if (unit == "cm") twips = d * 1440 / 2.54;
  else if (unit == "mm") twips = d * 144 / 2.54;
  else if (unit == "pc" || unit == "pi") twips = d * 240;
  else return std::nullopt;  // an unknown unit: no length at all, not a number of twips
  // Tested after the conversion because the unit multiplies the number: "2000000in" is a modest
  // number but 2.88e9 twips, beyond what the cast can hold.
  if (twips > 2e9 || twips < -2e9) return std::nullopt;
  return static_cast<Twips>(std::lround(twips));
}

// Never fails: null, empty, "auto" and text that is not wholly hexadecimal give the automatic
// colour, so callers need no error path.
Color ParseColor(const char* val) {
  Color c;
  std::string_view v = val ? val : "";
  if (v.empty() || v == "auto") {
    c.automatic = true;
    return c;
  }
  char* end = nullptr;
  unsigned long x = std::strtoul(val, &end, 16);
  // Both tests are needed: end == val means no digit at all ("red"), and a character left over
  // means the text only began like a number ("12zz").
  if (end == val || *end) {
    c.automatic = true;
    return c;
  }
  // Only the low 24 bits are kept, so "80FF0000" gives FF0000.
  c.rgb = static_cast<std::uint32_t>(x & 0xFFFFFF);
  return c;
}

// Needs at least year, month and day; the time, the fraction of a second and the zone are each
// optional.
std::optional<DateTime> ParseDate(const char* text) {
  if (!text || !*text) return std::nullopt;
  DateTime d;
  int used = 0;
  // %n stores how many characters were read but is not counted in n, and it is reached only when
  // the six numbers before it were read. So `used` may be relied on only once n is 6.
  int n = std::sscanf(text, "%4d-%2d-%2dT%2d:%2d:%2d%n", &d.year, &d.month, &d.day, &d.hour, &d.minute, &d.second, &used);
  // Hour 24 (midnight at a day's end) and second 60 (a leap second) are let through.
  if (n < 3 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.hour < 0 || d.hour > 24 || d.minute < 0 ||
      d.minute > 59 || d.second < 0 || d.second > 60)
    return std::nullopt;
  if (n < 6) return d;  // a date alone, or a time without seconds: written back in full
  std::string_view rest(text + used);
  if (!rest.empty() && rest[0] == '.') {
    std::size_t k = 1;
    while (k < rest.size() && rest[k] >= '0' && rest[k] <= '9') ++k;
    // Only the digits are kept, without the point: ".123Z" stores "123" and leaves "Z". They must
    // be taken off here, as the zone test below goes by the length of what remains.
    d.fraction = std::string(rest.substr(1, k - 1));
    rest.remove_prefix(k);
  }
  // Tests the length before touching a character, so it may be asked about positions past the end.
  auto digits = [&](std::size_t from, std::size_t count) {
    if (rest.size() < from + count) return false;
    for (std::size_t i = from; i < from + count; ++i)
      if (rest[i] < '0' || rest[i] > '9') return false;
    return true;
  };
  // Three forms of offset pass: "+02:00" (6 characters), "+0200" (5) and "+02" (3). The size is
  // compared before rest[3] is read, which keeps the index in range.
  const bool numeric = !rest.empty() && (rest[0] == '+' || rest[0] == '-') && digits(1, 2) &&
                       ((rest.size() == 6 && rest[3] == ':' && digits(4, 2)) || (rest.size() == 5 && digits(3, 2)) ||
                        rest.size() == 3);
  // An empty rest is stored too, so a time written without a zone stays distinct from one in "Z".
  if (rest.empty() || numeric) d.zone = rest;  // "Z" as made; anything else: written as Word's
  return d;
}

namespace {

// The author's name, shared with the marks made before it (a document has few authors; the last
// 32 seen are kept).
SharedText Author(const char* name) {
  // One list per thread, so no lock is needed, and names are not shared between threads.
  thread_local std::vector<SharedText> seen;
  for (const SharedText& s : seen)
    if (s == name) return s;
  // Drops the name that was added first, as a match above does not move a name to the back. A
  // dropped name that turns up again is simply added anew.
  if (seen.size() >= 32) seen.erase(seen.begin());
  seen.emplace_back(name);
  return seen.back();
}

}  // namespace

// Needs m.date to be set already. Marking the text as reproducible spares a string per mark; a
// spelling that FormatDate would not give is kept word for word, so that writing the file does not
// change it.
void SetDateText(RevisionMark& m, const char* text) {
  if (!m.date) return;
  if (FormatDate(*m.date) == text) m.date_text_formatted = true;
  else m.date_text = text;
}

// The counterpart of SetDateText: it rebuilds the text from the date when the flag is set, and
// otherwise returns the stored spelling.
std::string WrittenDate(const RevisionMark& m) {
  if (m.date && m.date_text_formatted) return FormatDate(*m.date);
  return m.date_text;
}

RevisionMark ParseMark(const pugi::xml_node& el, RevisionKind kind) {
  RevisionMark m;
  m.kind = kind;
  m.author = Author(el.attribute("w:author").value());
  const char* date = el.attribute("w:date").value();
  m.date = ParseDate(date);
  // Must follow the assignment of m.date: on a mark without a date SetDateText returns at once,
  // and the text would be lost.
  SetDateText(m, date);
  return m;
}

// Raw format adds no indentation or line breaks, so the kept XML gains no white space. A null node
// gives "".
std::string ToXml(const pugi::xml_node& el) {
  std::ostringstream os;
  el.print(os, "", pugi::format_raw);
  return os.str();
}

// One pass over the children, dispatching on the name. Elements not listed are passed over, and a
// repeated element overwrites what the earlier one set.
CharProps ParseRunProps(const pugi::xml_node& rpr) {
  CharProps p;
  for (pugi::xml_node n = rpr.first_child(); n; n = n.next_sibling()) {
    const char* name = n.name();
    // Also skips comments and text, whose name is "", and so guarantees the two characters that
    // the next step moves past.
    if (std::strncmp(name, "w:", 2) != 0) continue;
    name += 2;
    if (!std::strcmp(name, "rStyle")) p.style = Val(n);
    else if (!std::strcmp(name, "rFonts")) {
      // Tests the attribute itself, not its value: a font name stated as "" is set, while an
      // absent one stays unset.
      auto get = [&](const char* attr, std::optional<std::string>& out) {
        pugi::xml_attribute a = n.attribute(attr);
        if (a) out = a.value();
      };
      get("w:ascii", p.fonts.ascii);
      get("w:hAnsi", p.fonts.h_ansi);
      get("w:eastAsia", p.fonts.east_asia);
      get("w:cs", p.fonts.cs);
      get("w:asciiTheme", p.fonts.ascii_theme);
      get("w:hAnsiTheme", p.fonts.h_ansi_theme);
      get("w:eastAsiaTheme", p.fonts.east_asia_theme);
      get("w:cstheme", p.fonts.cs_theme);
    }
    else if (!std::strcmp(name, "sz")) p.size = HalfPoints(Val(n));
    else if (!std::strcmp(name, "szCs")) p.size_cs = HalfPoints(Val(n));
    else if (!std::strcmp(name, "b")) p.bold = OnOff(n);
    else if (!std::strcmp(name, "bCs")) p.bold_cs = OnOff(n);
    else if (!std::strcmp(name, "i")) p.italic = OnOff(n);
    else if (!std::strcmp(name, "iCs")) p.italic_cs = OnOff(n);
    else if (!std::strcmp(name, "strike")) p.strike = OnOff(n);
    else if (!std::strcmp(name, "dstrike")) p.dstrike = OnOff(n);
    else if (!std::strcmp(name, "caps")) p.caps = OnOff(n);
    else if (!std::strcmp(name, "smallCaps")) p.small_caps = OnOff(n);
    else if (!std::strcmp(name, "vanish")) p.vanish = OnOff(n);
    else if (!std::strcmp(name, "u")) {
      p.underline = ParseUnderline(Val(n));
      // The colour is set only if stated; ParseColor on a missing attribute would otherwise record
      // an explicit automatic colour.
      if (n.attribute("w:color")) p.underline_color = ParseColor(n.attribute("w:color").value());
    }
    else if (!std::strcmp(name, "color")) {
      Color c = ParseColor(Val(n));
      c.theme_color = n.attribute("w:themeColor").value();
      p.color = c;
    }
    else if (!std::strcmp(name, "highlight")) p.highlight = Val(n);
    else if (!std::strcmp(name, "vertAlign")) {
      std::string_view v = Val(n);
      // Any other value gives Baseline, which is still a set value, distinct from a run that has
      // no w:vertAlign.
      p.vert_align = v == "superscript" ? VertAlign::Superscript : v == "subscript" ? VertAlign::Subscript : VertAlign::Baseline;
    }
    else if (!std::strcmp(name, "spacing")) p.spacing = Measure(Val(n));
    else if (!std::strcmp(name, "position")) p.position = Int(Val(n));
    else if (!std::strcmp(name, "kern")) p.kern = Int(Val(n));
    else if (!std::strcmp(name, "lang")) { if (n.attribute("w:val")) p.lang = Val(n); }
    else if (!std::strcmp(name, "shd")) p.shading_fill = n.attribute("w:fill").value();
  }
  return p;
}

// Works like ParseRunProps: one pass, unlisted elements passed over, a later element overwriting
// an earlier one, except that tab stops add up.
ParaProps ParseParaProps(const pugi::xml_node& ppr) {
  ParaProps p;
  for (pugi::xml_node n = ppr.first_child(); n; n = n.next_sibling()) {
    const char* name = n.name();
    if (std::strncmp(name, "w:", 2) != 0) continue;
    name += 2;
    if (!std::strcmp(name, "pStyle")) p.style = Val(n);
    else if (!std::strcmp(name, "jc")) p.jc = ParseJc(Val(n));
    else if (!std::strcmp(name, "ind")) {
      // The second name is the alternative spelling and is looked at only when the first is
      // absent: with both w:left and w:start, w:left wins. First-line and hanging indents have no
      // second name.
      auto get = [&](const char* a, const char* b, std::optional<Twips>& out) {
        if (n.attribute(a)) out = Measure(n.attribute(a).value());
        else if (b && n.attribute(b)) out = Measure(n.attribute(b).value());
      };
      get("w:left", "w:start", p.ind.left);
      get("w:right", "w:end", p.ind.right);
      get("w:firstLine", nullptr, p.ind.first_line);
      get("w:hanging", nullptr, p.ind.hanging);
    }
    else if (!std::strcmp(name, "spacing")) {
      if (n.attribute("w:before")) p.spacing.before = Measure(n.attribute("w:before").value());
      if (n.attribute("w:after")) p.spacing.after = Measure(n.attribute("w:after").value());
      // OnOff reads the w:val of an element; these switches are attributes, so the test is
      // repeated here. An absent attribute leaves the field unset.
      auto flag = [&](const char* a, std::optional<bool>& out) {
        if (pugi::xml_attribute at = n.attribute(a)) {
          std::string_view v = at.value();
          out = !(v == "0" || v == "false" || v == "off");
        }
      };
      flag("w:beforeAutospacing", p.spacing.before_auto);
      flag("w:afterAutospacing", p.spacing.after_auto);
      // A measure in strict files ("12pt": single spacing under the auto rule, 240ths of a line).
      if (n.attribute("w:line")) p.spacing.line = Measure(n.attribute("w:line").value());
      // A missing or unknown rule leaves line_rule unset instead of choosing one.
      if (auto rule = FromName(kLineRuleNames, n.attribute("w:lineRule").value())) p.spacing.line_rule = rule;
    }
    else if (!std::strcmp(name, "contextualSpacing")) p.contextual_spacing = OnOff(n);
    else if (!std::strcmp(name, "keepNext")) p.keep_next = OnOff(n);
    else if (!std::strcmp(name, "keepLines")) p.keep_lines = OnOff(n);
    else if (!std::strcmp(name, "pageBreakBefore")) p.page_break_before = OnOff(n);
    else if (!std::strcmp(name, "widowControl")) p.widow_control = OnOff(n);
    else if (!std::strcmp(name, "suppressAutoHyphens")) p.suppress_auto_hyphens = OnOff(n);
    else if (!std::strcmp(name, "bidi")) p.bidi = OnOff(n);
    else if (!std::strcmp(name, "pBdr")) {
      for (pugi::xml_node b = n.first_child(); b; b = b.next_sibling()) {
        std::string_view bn = b.name();
        if (bn == "w:top") p.borders.top = ParseBorder(b);
        else if (bn == "w:left" || bn == "w:start") p.borders.left = ParseBorder(b);
        else if (bn == "w:bottom") p.borders.bottom = ParseBorder(b);
        else if (bn == "w:right" || bn == "w:end") p.borders.right = ParseBorder(b);
        else if (bn == "w:between") p.borders.between = ParseBorder(b);
        else if (bn == "w:bar") p.borders.bar = ParseBorder(b);
      }
    }
    else if (!std::strcmp(name, "shd")) p.shading = ParseShading(n);
    else if (!std::strcmp(name, "numPr")) {
      NumberingRef ref;
      pugi::xml_node id = n.child("w:numId");
      ref.num_id = Int(Val(id)).value_or(0);
      ref.level = Int(Val(n.child("w:ilvl"))).value_or(0);
      // Nine levels, 0 to 8; any other goes to the first, not to the nearest: 9 becomes 0.
      if (ref.level < 0 || ref.level > 8) ref.level = 0;
      // An empty w:numPr sets nothing. With only a level given, num_id is 0; with only a number
      // given, the level is 0.
      if (id || n.child("w:ilvl")) p.numbering = ref;
    }
    else if (!std::strcmp(name, "tabs")) {
      for (pugi::xml_node t = n.child("w:tab"); t; t = t.next_sibling("w:tab")) {
        TabStop s;
        // An unreadable position does not drop the stop: it is kept at 0, and the stops stay in
        // file order.
        s.pos = Measure(t.attribute("w:pos").value()).value_or(0);
        s.align = FromName(kTabAlignNames, Val(t)).value_or(TabAlign::Left);
        s.leader = FromName(kTabLeaderNames, t.attribute("w:leader").value()).value_or(TabLeader::None);
        p.tabs.push_back(s);
      }
    }
    else if (!std::strcmp(name, "outlineLvl")) p.outline_level = Int(Val(n));
  }
  return p;
}

namespace {
// Lengths as Word bounds them: a page at most 22 inches a side, at least a tenth of an inch;
// margins, distances and columns within such a page.
constexpr Twips kMaxPage = 31680;
}  // namespace

// Fields whose element or attribute is missing keep the values SectionProps starts with, unless a
// fallback is given here.
SectionProps ParseSectionProps(const pugi::xml_node& sect) {
  // Pulls a length into range but passes nullopt through, so the caller can still choose its own
  // fallback.
  auto bounded = [](std::optional<Twips> v, Twips lo, Twips hi) -> std::optional<Twips> {
    if (!v) return v;
    return std::clamp(*v, lo, hi);
  };
  // Hides the function of the same name on purpose, so that lengths read below are bounded; the
  // function itself has to be called by its qualified name. Without limits given, negative lengths
  // down to -kMaxPage are allowed, as the margins need.
  auto Measure = [&](const char* text, Twips lo = -kMaxPage, Twips hi = kMaxPage) {
    return bounded(engine::ooxml::Measure(text), lo, hi);
  };
  SectionProps s;
  s.type = FromName(kSectionBreakNames, Val(sect.child("w:type"))).value_or(SectionBreak::NextPage);
  if (pugi::xml_node sz = sect.child("w:pgSz")) {
    // 144 twips is a tenth of an inch: a width of 50 becomes 144 and one of 40000 becomes 31680.
    s.page_width = Measure(sz.attribute("w:w").value(), 144).value_or(s.page_width);
    s.page_height = Measure(sz.attribute("w:h").value(), 144).value_or(s.page_height);
    s.landscape = std::string_view(sz.attribute("w:orient").value()) == "landscape";
  }
  if (pugi::xml_node m = sect.child("w:pgMar")) {
    auto get = [&](const char* a, Twips& out) {
      if (auto v = Measure(m.attribute(a).value())) out = *v;
    };
    get("w:top", s.margin_top);
    get("w:bottom", s.margin_bottom);
    get("w:left", s.margin_left);
    get("w:right", s.margin_right);
    get("w:header", s.margin_header);
    get("w:footer", s.margin_footer);
    get("w:gutter", s.margin_gutter);
  }
  if (pugi::xml_node c = sect.child("w:cols")) {
    // The count ends up between 1 and 45: a missing, zero or negative number gives 1, and 100
    // gives 45.
    s.columns = std::max(1, Int(c.attribute("w:num").value()).value_or(1));
    if (s.columns > 45) s.columns = 45;
    // Without a readable w:space the gap is 720 twips, half an inch; a negative one becomes 0.
    s.column_space = Measure(c.attribute("w:space").value(), 0).value_or(720);
    std::string_view equal = c.attribute("w:equalWidth").value();
    // Single widths are read only when equal widths are explicitly turned off. One is added for
    // each w:col, an unreadable one as 0 so that later columns keep their index; the list's length
    // is not matched to s.columns.
    if (equal == "0" || equal == "false" || equal == "off")
      for (pugi::xml_node col = c.child("w:col"); col; col = col.next_sibling("w:col"))
        s.column_widths.push_back(Measure(col.attribute("w:w").value(), 0).value_or(0));
  }
  s.title_page = OnOff(sect.child("w:titlePg")).value_or(false);
  s.raw_xml = ToXml(sect);
  return s;
}

namespace {

// w:tblCellMar or w:tcMar: each side in twips; a nil side is 0, a side of another type (a percentage) is left unset.
CellMargins ParseCellMargins(const pugi::xml_node& n) {
  CellMargins m;
  std::optional<Twips>* const sides[] = {&m.top, &m.left, &m.bottom, &m.right};
  for (pugi::xml_node side : n.children()) {
    const int k = TableSide(side.name());
    // TableSide also knows insideH (4) and insideV (5), which would index past the four entries of
    // sides.
    if (k < 0 || k > 3) continue;
    std::optional<Twips>* v = sides[k];
    const std::string type = WidthType(side);
    if (type == "nil") *v = 0;
    else if (type == "dxa" || type == "auto") *v = Measure(side.attribute("w:w").value());
  }
  return m;
}

}  // namespace

// A null node is accepted: the lookups find nothing and the result is an untouched TableProps.
TableProps ParseTableProps(const pugi::xml_node& tblpr) {
  TableProps t;
  if (pugi::xml_node st = tblpr.child("w:tblStyle")) t.style = Val(st);
  if (pugi::xml_node w = tblpr.child("w:tblW")) {
    t.width_type = WidthType(w);
    // Only meaningful together with width_type, as the number need not be twips. A value such as
    // "50%" has a unit Measure does not know, so width stays unset while the type is kept.
    t.width = Measure(w.attribute("w:w").value());
  }
  if (pugi::xml_node jc = tblpr.child("w:jc")) t.jc = ParseJc(Val(jc));
  if (pugi::xml_node ind = tblpr.child("w:tblInd")) t.indent = Measure(ind.attribute("w:w").value());
  if (pugi::xml_node b = tblpr.child("w:tblBorders")) {
    t.borders = ParseTableBorders(b);
    t.borders_xml = ToXml(b);
  }
  if (pugi::xml_node m = tblpr.child("w:tblCellMar")) t.cell_margins = ParseCellMargins(m);
  // find_node searches the whole subtree depth first, not just direct children as child() does,
  // and the first match is used.
  if (pugi::xml_node p = tblpr.find_node([](const pugi::xml_node& n) { return std::strcmp(n.name(), "w:tblpPr") == 0; }))
    t.position = ParseTablePosition(p);
  if (tblpr) t.raw_xml = ToXml(tblpr);
  return t;
}

RowProps ParseRowProps(const pugi::xml_node& trpr) {
  RowProps r;
  if (!trpr) return r;
  r.header = OnOff(trpr.child("w:tblHeader")).value_or(false);
  r.cant_split = OnOff(trpr.child("w:cantSplit")).value_or(false);
  if (pugi::xml_node h = trpr.child("w:trHeight")) {
    r.height = Measure(Val(h));
    r.height_rule = h.attribute("w:hRule").value();
    // The rule is filled in only when a w:trHeight exists; without that element height_rule keeps
    // its initial value.
    if (r.height_rule.empty()) r.height_rule = "atLeast";
  }
  // A missing or unreadable count is 0, and a negative one is raised to 0, so users can add it to
  // a column index.
  r.grid_before = std::max(0, Int(Val(trpr.child("w:gridBefore"))).value_or(0));
  r.grid_after = std::max(0, Int(Val(trpr.child("w:gridAfter"))).value_or(0));
  r.raw_xml = ToXml(trpr);
  return r;
}

CellProps ParseCellProps(const pugi::xml_node& tcpr) {
  CellProps c;
  if (!tcpr) return c;
  if (pugi::xml_node w = tcpr.child("w:tcW")) {
    c.width_type = WidthType(w);
    c.width = Measure(w.attribute("w:w").value());
  }
  // The fallback comes before the clamp, so a missing span is 1; "0" also gives 1 and "100" gives
  // 64. A cell therefore covers at least one grid column.
  c.grid_span = std::clamp(Int(Val(tcpr.child("w:gridSpan"))).value_or(1), 1, 64);
  // The element's presence alone means something: without w:val, or with any value but "restart",
  // the cell continues the merge from above. Without the element v_merge is not touched.
  if (pugi::xml_node vm = tcpr.child("w:vMerge"))
    c.v_merge = std::string_view(Val(vm)) == "restart" ? VMerge::Restart : VMerge::Continue;
  if (pugi::xml_node shd = tcpr.child("w:shd")) c.shading = ParseShading(shd);
  if (pugi::xml_node m = tcpr.child("w:tcMar")) c.margins = ParseCellMargins(m);
  c.v_align = Val(tcpr.child("w:vAlign"));
  if (pugi::xml_node b = tcpr.child("w:tcBorders")) {
    c.borders = ParseTableBorders(b);
    // The element's text is kept beside the parsed sides, so border details that BorderLine has no
    // field for are not lost.
    c.borders_xml = ToXml(b);
  }
  c.raw_xml = ToXml(tcpr);
  return c;
}

}  // namespace engine::ooxml
