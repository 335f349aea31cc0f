/*
 * Turns OpenDocument style elements into model properties in two stages. Load first indexes the
 * elements by scope, family and name, and the lookups then convert them on demand and cache the
 * results. Named styles reach the model through Fill as sheet entries, so Paragraph and Span give
 * only a reference to them, while the properties of automatic styles are read out as direct
 * formatting. List styles get numbers only when ListNum asks for them, and Fill copies the
 * numbering gathered up to then, so it has to run after the last ListNum call. The index holds
 * pugixml node handles, not copies, so the parsed documents must outlive the table.
 */
#include "engine/odf/read_styles.h"

#include <cmath>
#include <cstring>

#include "engine/odf/read_xml.h"

namespace engine::odf {

using namespace engine::model;

namespace {

constexpr int kNamed = -1;  // the scope key of named styles, shared by every part

// Scopes count from 0, so no key made here can equal kNamed.
int Key(Scope s) { return static_cast<int>(s); }

// A missing attribute arrives as null and matches nothing, so callers can compare without a check
// of their own.
bool Is(const char* value, const char* want) { return value && std::strcmp(value, want) == 0; }

// Reduces a font family value to one name: quotes that wrap the whole value go first, then
// anything from the first comma on, so "Arial, sans-serif" gives Arial.
std::string Unquote(std::string s) {
  if (s.size() >= 2 && (s.front() == '\'' || s.front() == '"') && s.back() == s.front()) s = s.substr(1, s.size() - 2);
  std::size_t comma = s.find(',');
  if (comma != std::string::npos) s.resize(comma);
  return s;
}

// A half point is 10 twips, so 12pt, which is 240 twips, gives 24. Zero, negative and unreadable
// sizes give nullopt and leave the target as it was.
std::optional<int> HalfPoints(const char* text) {
  if (!text) return std::nullopt;
  auto tw = LengthTwips(text);
  if (!tw || *tw <= 0) return std::nullopt;
  return static_cast<int>(std::lround(*tw / 10.0));
}

// Numeric weights count as bold from 600 up: "700" is true, "400" is false. A word other than the
// two known ones parses as 0 and gives nullopt, so it states nothing.
std::optional<bool> Weight(const char* w) {
  if (!w) return std::nullopt;
  if (Is(w, "bold")) return true;
  if (Is(w, "normal")) return false;
  int v = std::atoi(w);
  if (v > 0) return v >= 600;
  return std::nullopt;
}

// An attribute that is present always states something: any value but the two slanted ones gives
// false rather than nullopt.
std::optional<bool> Slant(const char* s) {
  if (!s) return std::nullopt;
  return Is(s, "italic") || Is(s, "oblique");
}

// The order of the tests settles combinations. A double line wins over the dotted and dashed
// styles, and weight wins over mode, so a heavy solid line that skips white space becomes Thick,
// not Words.
Underline UnderlineOf(const char* style, const char* type, const char* width, const char* mode) {
  if (!style || Is(style, "none")) return Underline::None;
  const bool heavy = Is(width, "bold") || Is(width, "thick");
  if (Is(type, "double")) return Is(style, "wave") ? Underline::WavyDouble : Underline::Double;
  if (Is(style, "dotted")) return heavy ? Underline::DottedHeavy : Underline::Dotted;
  if (Is(style, "dash")) return heavy ? Underline::DashedHeavy : Underline::Dash;
  if (Is(style, "long-dash")) return heavy ? Underline::DashLongHeavy : Underline::DashLong;
  if (Is(style, "dot-dash")) return heavy ? Underline::DashDotHeavy : Underline::DotDash;
  if (Is(style, "dot-dot-dash")) return heavy ? Underline::DashDotDotHeavy : Underline::DotDotDash;
  if (Is(style, "wave")) return heavy ? Underline::WavyHeavy : Underline::Wave;
  if (heavy) return Underline::Thick;
  if (Is(mode, "skip-white-space")) return Underline::Words;
  return Underline::Single;
}

// Fills the string from the last digit back, four bits at a time, so leading zeros stay: 0x00FF80
// gives "00FF80". Bits above the lowest 24 are dropped.
std::string Hex6(std::uint32_t rgb) {
  static const char* kDigits = "0123456789ABCDEF";
  std::string s(6, '0');
  for (int i = 5; i >= 0; --i) {
    s[static_cast<std::size_t>(i)] = kDigits[rgb & 0xF];
    rgb >>= 4;
  }
  return s;
}

// Writes only what the element states and leaves the other fields of `out` alone, so absent
// attributes stay unset and MergeChar can later let the base show through.
void TextProperties(const pugi::xml_node& tp, const std::map<std::string, std::string>& fonts, CharProps& out) {
  auto font = [&](const char* name_attr, const char* family_attr) -> std::optional<std::string> {
    // The name refers to a font face declaration. One that was never declared is taken as the
    // family name itself, and the family attribute counts only when there is no name attribute.
    if (const char* n = Attr(tp, name_attr)) {
      auto it = fonts.find(n);
      return it != fonts.end() ? it->second : std::string(n);
    }
    if (const char* f = Attr(tp, family_attr)) return Unquote(f);
    return std::nullopt;
  };
  if (auto f = font("style:font-name", "fo:font-family")) out.fonts.ascii = out.fonts.h_ansi = *f;
  if (auto f = font("style:font-name-asian", "style:font-family-asian")) out.fonts.east_asia = *f;
  if (auto f = font("style:font-name-complex", "style:font-family-complex")) out.fonts.cs = *f;
  if (auto s = HalfPoints(Attr(tp, "fo:font-size"))) out.size = *s;
  if (auto s = HalfPoints(Attr(tp, "style:font-size-complex"))) out.size_cs = *s;
  if (auto b = Weight(Attr(tp, "fo:font-weight"))) out.bold = *b;
  if (auto b = Weight(Attr(tp, "style:font-weight-complex"))) out.bold_cs = *b;
  if (auto i = Slant(Attr(tp, "fo:font-style"))) out.italic = *i;
  if (auto i = Slant(Attr(tp, "style:font-style-complex"))) out.italic_cs = *i;
  if (const char* u = Attr(tp, "style:text-underline-style"))
    out.underline = UnderlineOf(u, Attr(tp, "style:text-underline-type"), Attr(tp, "style:text-underline-width"),
                                Attr(tp, "style:text-underline-mode"));
  if (const char* u = Attr(tp, "style:text-underline-color"); u && !Is(u, "font-color")) {
    if (auto rgb = HexColor(u)) out.underline_color = Color{.rgb = *rgb};
  }
  // A double line clears the single one so that the two are not both set, and "none" writes false
  // to both, which states the absence of a line instead of leaving it open.
  if (const char* s = Attr(tp, "style:text-line-through-style")) {
    const bool on = !Is(s, "none");
    if (on && Is(Attr(tp, "style:text-line-through-type"), "double")) {
      out.dstrike = true;
      out.strike = false;
    } else {
      out.strike = on;
      if (!on) out.dstrike = false;
    }
  }
  // The automatic color wins over fo:color when an element carries both.
  if (Is(Attr(tp, "style:use-window-font-color"), "true")) {
    out.color = Color{.automatic = true};
  } else if (const char* c = Attr(tp, "fo:color")) {
    if (auto rgb = HexColor(c)) out.color = Color{.rgb = *rgb};
  }
  if (const char* bg = Attr(tp, "fo:background-color")) {
    if (auto rgb = HexColor(bg)) out.shading_fill = Hex6(*rgb);
    else if (Is(bg, "transparent")) out.shading_fill.reset();
  }
  // The value is a keyword or a signed percentage, possibly followed by a font scale that is not
  // used here. "33% 58%" gives Superscript, "-33% 58%" Subscript and "0% 100%" Baseline.
  if (const char* pos = Attr(tp, "style:text-position")) {
    std::string_view p = pos;
    if (p.starts_with("super")) out.vert_align = VertAlign::Superscript;
    else if (p.starts_with("sub")) out.vert_align = VertAlign::Subscript;
    else if (p.starts_with("0%") || p.starts_with("0 ")) out.vert_align = VertAlign::Baseline;
    else if (!p.empty() && p[0] == '-') out.vert_align = VertAlign::Subscript;
    else if (!p.empty() && p[0] >= '1' && p[0] <= '9') out.vert_align = VertAlign::Superscript;
  }
  if (const char* v = Attr(tp, "fo:font-variant")) out.small_caps = Is(v, "small-caps");
  if (const char* t = Attr(tp, "fo:text-transform")) out.caps = Is(t, "uppercase");
  if (const char* d = Attr(tp, "text:display")) out.vanish = Is(d, "none");
  // "normal" is stored as an explicit 0, so it can override spacing that comes from underneath.
  if (const char* ls = Attr(tp, "fo:letter-spacing")) {
    if (Is(ls, "normal")) out.spacing = 0;
    else if (auto tw = LengthTwips(ls)) out.spacing = *tw;
  }
  // "zxx" is the code for text without linguistic content, so it sets no language. Otherwise
  // language and country join into one tag: "en" and "US" give "en-US".
  if (const char* lang = Attr(tp, "fo:language"); lang && !Is(lang, "zxx") && !Is(lang, "none")) {
    std::string l = lang;
    if (const char* country = Attr(tp, "fo:country"); country && !Is(country, "none")) l += std::string("-") + country;
    out.lang = l;
  }
}

// As with TextProperties, only the attributes present are written; the rest of `out` keeps its
// values.
void ParagraphProperties(const pugi::xml_node& pp, ParaProps& out) {
  // "start", "left" and any unknown value end up as Left.
  if (const char* a = Attr(pp, "fo:text-align")) {
    if (Is(a, "center")) out.jc = Justification::Center;
    else if (Is(a, "end") || Is(a, "right")) out.jc = Justification::Right;
    else if (Is(a, "justify")) out.jc = Justification::Both;
    else out.jc = Justification::Left;
  }
  auto length = [&](const char* name) { return LengthTwips(pp.attribute(name).value()); };
  if (auto v = length("fo:margin-left")) out.ind.left = *v;
  if (auto v = length("fo:margin-right")) out.ind.right = *v;
  // The model splits the signed indent into two fields, and setting one clears the other so that
  // they never contradict each other. An indent of -360 twips becomes a hanging indent of 360.
  if (auto v = length("fo:text-indent")) {
    if (*v < 0) {
      out.ind.hanging = -*v;
      out.ind.first_line.reset();
    } else {
      out.ind.first_line = *v;
      out.ind.hanging.reset();
    }
  }
  if (auto v = length("fo:margin-top")) out.spacing.before = *v;
  if (auto v = length("fo:margin-bottom")) out.spacing.after = *v;
  // Under the Auto rule 240 stands for single spacing, so a percentage is scaled by 2.4: 100%
  // gives 240 and 150% gives 360. A length becomes an exact height instead. The at-least attribute
  // is looked at only when fo:line-height is absent.
  if (const char* lh = Attr(pp, "fo:line-height")) {
    if (auto pct = Percent(lh)) {
      out.spacing.line = static_cast<int>(std::lround(*pct * 2.4));
      out.spacing.line_rule = LineRule::Auto;
    } else if (auto tw = LengthTwips(lh)) {
      out.spacing.line = *tw;
      out.spacing.line_rule = LineRule::Exact;
    } else if (Is(lh, "normal")) {
      out.spacing.line = 240;
      out.spacing.line_rule = LineRule::Auto;
    }
  } else if (auto tw = length("style:line-height-at-least")) {
    out.spacing.line = *tw;
    out.spacing.line_rule = LineRule::AtLeast;
  }
  // Any value other than "page" is stored as false, not left unset.
  if (const char* b = Attr(pp, "fo:break-before")) out.page_break_before = Is(b, "page");
  if (const char* k = Attr(pp, "fo:keep-with-next")) out.keep_next = Is(k, "always");
  if (const char* k = Attr(pp, "fo:keep-together")) out.keep_lines = Is(k, "always");
  if (const char* w = Attr(pp, "fo:widows")) out.widow_control = std::atoi(w) > 0;
  if (const char* c = Attr(pp, "style:contextual-spacing")) out.contextual_spacing = Is(c, "true");
  else if (const char* c2 = Attr(pp, "loext:contextual-spacing")) out.contextual_spacing = Is(c2, "true");
  // Only the first two letters decide, so both "rl" and "rl-tb" count as right to left.
  if (const char* wm = Attr(pp, "style:writing-mode")) out.bidi = std::strncmp(wm, "rl", 2) == 0;
  // A tab-stops element replaces the whole list instead of adding to it, and an empty one leaves
  // no tabs.
  if (pugi::xml_node stops = pp.child("style:tab-stops")) {
    out.tabs.clear();
    for (pugi::xml_node t = stops.child("style:tab-stop"); t; t = t.next_sibling("style:tab-stop")) {
      TabStop ts;
      ts.pos = LengthTwips(t.attribute("style:position").value()).value_or(0);
      const char* type = Attr(t, "style:type");
      ts.align = Is(type, "center") ? TabAlign::Center
                 : Is(type, "right") ? TabAlign::Right
                 : Is(type, "char")  ? TabAlign::Decimal
                                     : TabAlign::Left;
      const char* leader = Attr(t, "style:leader-text");
      // The leader text decides first; only when it is missing, empty or a single space does the
      // leader style count. A character without a counterpart in the model falls back to
      // MiddleDot.
      if (leader && *leader && !Is(leader, " ")) {
        ts.leader = Is(leader, ".") ? TabLeader::Dot : Is(leader, "-") ? TabLeader::Hyphen : Is(leader, "_") ? TabLeader::Underscore
                                                                                                              : TabLeader::MiddleDot;
      } else if (const char* ls = Attr(t, "style:leader-style"); ls && !Is(ls, "none")) {
        ts.leader = Is(ls, "dotted") ? TabLeader::Dot : Is(ls, "solid") ? TabLeader::Underscore : TabLeader::Hyphen;
      }
      out.tabs.push_back(ts);
    }
  }
}

}  // namespace

// The fields are listed by hand. A field added to CharProps needs a line here too, or Span will
// lose what a span's own style says about it.
CharProps MergeChar(const CharProps& base, const CharProps& over) {
  CharProps out = base;
// Copies a field only when `over` has it set, so an unset one leaves the value from `base` in
// place.
#define MIRABEND_OVER(f) \
  if (over.f) out.f = over.f;
  MIRABEND_OVER(style)
  MIRABEND_OVER(fonts.ascii)
  MIRABEND_OVER(fonts.h_ansi)
  MIRABEND_OVER(fonts.east_asia)
  MIRABEND_OVER(fonts.cs)
  MIRABEND_OVER(size)
  MIRABEND_OVER(size_cs)
  MIRABEND_OVER(bold)
  MIRABEND_OVER(bold_cs)
  MIRABEND_OVER(italic)
  MIRABEND_OVER(italic_cs)
  MIRABEND_OVER(strike)
  MIRABEND_OVER(dstrike)
  MIRABEND_OVER(caps)
  MIRABEND_OVER(small_caps)
  MIRABEND_OVER(vanish)
  MIRABEND_OVER(underline)
  MIRABEND_OVER(underline_color)
  MIRABEND_OVER(color)
  MIRABEND_OVER(highlight)
  MIRABEND_OVER(vert_align)
  MIRABEND_OVER(spacing)
  MIRABEND_OVER(position)
  MIRABEND_OVER(lang)
  MIRABEND_OVER(shading_fill)
#undef MIRABEND_OVER
  return out;
}

// One shared object stands for "no character formatting". Paragraph and Span both hand it out,
// which saves allocations and gives plain text the same address in the span cache keys.
StyleTable::StyleTable() : empty_char_(std::make_shared<const CharProps>()) {}

void StyleTable::Load(const pugi::xml_node& root, Scope scope) { Load(root, {scope}); }

// Files the automatic styles under both scopes, so Find succeeds with either one.
void StyleTable::LoadFlat(const pugi::xml_node& root) { Load(root, {Scope::Content, Scope::Styles}); }

// Can run once per part. Maps are overwritten by name, so a later part wins over an earlier one
// for fonts, defaults and page layouts, while master pages are appended.
void StyleTable::Load(const pugi::xml_node& root, std::initializer_list<Scope> scopes) {
  for (pugi::xml_node f = root.child("office:font-face-decls").child("style:font-face"); f;
       f = f.next_sibling("style:font-face")) {
    if (const char* fam = Attr(f, "svg:font-family")) fonts_[f.attribute("style:name").value()] = Unquote(fam);
  }
  // A missing container is a null node without children, so the loop simply does nothing. Only
  // styles and list styles are keyed by scope; default styles and page layouts go by family or
  // name alone.
  auto add = [&](const pugi::xml_node& container, int key, bool automatic) {
    for (pugi::xml_node s = container.first_child(); s; s = s.next_sibling()) {
      const char* tag = s.name();
      if (std::strcmp(tag, "style:style") == 0) {
        styles_[{key, s.attribute("style:family").value(), s.attribute("style:name").value()}] = Entry{s, automatic};
      } else if (std::strcmp(tag, "style:default-style") == 0) {
        defaults_[s.attribute("style:family").value()] = s;
      } else if (std::strcmp(tag, "text:list-style") == 0) {
        list_styles_[{key, s.attribute("style:name").value()}] = s;
      } else if (std::strcmp(tag, "style:page-layout") == 0) {
        page_layouts_[s.attribute("style:name").value()] = s;
      }
    }
  };
  // Named styles go under kNamed whatever the part, which lets automatic styles of every scope
  // find them as parents.
  add(root.child("office:styles"), kNamed, false);
  for (Scope scope : scopes) add(root.child("office:automatic-styles"), Key(scope), true);
  for (pugi::xml_node m = root.child("office:master-styles").child("style:master-page"); m;
       m = m.next_sibling("style:master-page"))
    masters_.push_back({m.attribute("style:name").value(), m});
  // Text styles whose names a paragraph style has too get an id of their own: the model keeps
  // one namespace of style ids.
  for (const auto& [key, e] : styles_) {
    const auto& [k, family, name] = key;
    // A name that already has an id from an earlier Load keeps it.
    if (k != kNamed || family != "text" || char_ids_.count(name)) continue;
    // With an "Emphasis" style in both families, the paragraph style keeps that id and the text
    // style gets "Emphasis-text".
    char_ids_[name] = styles_.count({kNamed, "paragraph", name}) ? name + "-text" : name;
  }
}

// An automatic style of the given scope hides a named style of the same name. Null means that
// neither exists.
const StyleTable::Entry* StyleTable::Find(Scope scope, const std::string& family, const std::string& name) const {
  auto it = styles_.find({Key(scope), family, name});
  if (it == styles_.end()) it = styles_.find({kNamed, family, name});
  return it == styles_.end() ? nullptr : &it->second;
}

// Every reference to a style has to pass through here with its family, so that it matches the id
// under which Fill stores the style. Paragraph names, and text names without an entry, are their
// own ids.
std::string StyleTable::StyleId(const std::string& family, const std::string& name) const {
  if (family == "text") {
    auto it = char_ids_.find(name);
    if (it != char_ids_.end()) return it->second;
  }
  return name;
}

// Either target may be null, and its group of properties is then skipped.
void StyleTable::Properties(const pugi::xml_node& style, CharProps* text, ParaProps* para) const {
  if (text)
    if (pugi::xml_node tp = style.child("style:text-properties")) TextProperties(tp, fonts_, *text);
  if (para)
    if (pugi::xml_node pp = style.child("style:paragraph-properties")) ParagraphProperties(pp, *para);
  // The document counts outline levels from 1 and the model from 0, so level 1 is stored as 0. A
  // level of 0 or an empty value leaves the field unset.
  if (para)
    if (const char* lvl = Attr(style, "style:default-outline-level"); lvl && std::atoi(lvl) > 0)
      para->outline_level = std::atoi(lvl) - 1;
}

// Entries are never removed from para_cache_, and a std::map does not move its elements, so the
// returned reference stays valid as long as the table does.
const ParaStyleUse& StyleTable::Paragraph(Scope scope, const std::string& name) {
  auto key = std::make_pair(Key(scope), name);
  auto it = para_cache_.find(key);
  if (it != para_cache_.end()) return it->second;
  ParaStyleUse use;
  auto para = std::make_shared<ParaProps>();
  // An empty or unknown name is not an error: the result has blank paragraph properties, the
  // shared empty text and no style.
  const Entry* e = name.empty() ? nullptr : Find(scope, "paragraph", name);
  // An automatic style has no entry in the style sheet, so its properties are spelled out here and
  // its parent becomes the paragraph's style. A named style is only referred to, as Fill writes
  // its properties to the sheet.
  if (e && e->automatic) {
    CharProps text;
    Properties(e->node, &text, para.get());
    const char* parent = Attr(e->node, "style:parent-style-name");
    if (parent && *parent) para->style = std::string(parent);
    use.text = text == CharProps() ? empty_char_ : std::make_shared<const CharProps>(std::move(text));
  } else {
    if (e) para->style = name;
    use.text = empty_char_;
  }
  if (e) {
    // Taken from the style itself only; a parent's master page is not looked up.
    if (const char* mp = Attr(e->node, "style:master-page-name")) use.master_page = mp;
    // The list style may come from the automatic style or the named style under it.
    for (const Entry* s = e; s && use.list_style.empty();) {
      if (const char* ls = Attr(s->node, "style:list-style-name")) use.list_style = ls;
      const char* parent = Attr(s->node, "style:parent-style-name");
      // The walk goes up through automatic styles and ends with the first named one, whose own
      // parents are not searched.
      if (!parent || !*parent || !s->automatic) break;
      s = Find(scope, "paragraph", parent);
    }
  }
  use.para = std::move(para);
  return para_cache_.emplace(key, std::move(use)).first->second;
}

// Follows the same split as Paragraph: an automatic style gives its properties plus its parent as
// the character style, a named one gives just its id. The result is then laid over `base`, which
// may be null.
std::shared_ptr<const CharProps> StyleTable::Span(Scope scope, const std::string& name,
                                                  const std::shared_ptr<const CharProps>& base) {
  // The base is keyed by its address. Those that come from Paragraph stay alive in para_cache_, so
  // their addresses are not reused for other properties.
  auto key = std::make_tuple(Key(scope), name, base.get());
  auto it = span_cache_.find(key);
  if (it != span_cache_.end()) return it->second;
  CharProps own;
  const Entry* e = name.empty() ? nullptr : Find(scope, "text", name);
  if (e && e->automatic) {
    Properties(e->node, &own, nullptr);
    const char* parent = Attr(e->node, "style:parent-style-name");
    if (parent && *parent) own.style = StyleId("text", parent);
  } else if (e) {
    own.style = StyleId("text", name);
  }
  CharProps merged = MergeChar(base ? *base : CharProps(), own);
  // A result without any formatting goes back to the shared empty object, so equal plain spans
  // also share a pointer.
  auto out = merged == CharProps() ? empty_char_ : std::make_shared<const CharProps>(std::move(merged));
  // Keeps memory bounded by dropping the whole cache once it holds more than 8192 entries. Callers
  // own shared pointers, so results already handed out stay valid; a repeated request just builds
  // a new object.
  if (span_cache_.size() > 8192) span_cache_.clear();
  span_cache_.emplace(key, out);
  return out;
}

namespace {

// A missing or empty format means a level without a number, while an unknown one falls back to
// decimal.
std::string NumFormat(const char* f) {
  if (!f || !*f) return "none";
  std::string_view v = f;
  if (v == "1") return "decimal";
  if (v == "a") return "lowerLetter";
  if (v == "A") return "upperLetter";
  if (v == "i") return "lowerRoman";
  if (v == "I") return "upperRoman";
  return "decimal";
}

}  // namespace

// Ids start at 1 because ListNum returns 0 for "no list". Each list style gets one abstract
// definition and one instance under the same id.
int StyleTable::MakeList(const pugi::xml_node& ls) {
  const int id = static_cast<int>(numbering_.nums.size()) + 1;
  AbstractNum abs;
  abs.id = id;
  for (pugi::xml_node l = ls.first_child(); l; l = l.next_sibling()) {
    const bool bullet = std::strcmp(l.name(), "text:list-level-style-bullet") == 0;
    const bool number = std::strcmp(l.name(), "text:list-level-style-number") == 0;
    // Other kinds of level, such as image bullets, get no definition.
    if (!bullet && !number) continue;
    const int level = std::atoi(l.attribute("text:level").value());
    // The nine levels 1 to 9 map to 0 to 8. A missing level attribute parses as 0 and is skipped
    // here as well.
    if (level < 1 || level > 9) continue;
    NumberingLevel nl;
    nl.ilvl = level - 1;
    if (bullet) {
      nl.num_fmt = "bullet";
      nl.lvl_text = l.attribute("text:bullet-char").value();
    } else {
      nl.num_fmt = NumFormat(Attr(l, "style:num-format"));
      if (const char* s = Attr(l, "text:start-value")) nl.start = std::max(0, std::atoi(s));
      // A missing count parses as 0 and is raised to 1, and a level cannot show more numbers than
      // it has levels above and including itself.
      int shown = std::clamp(std::atoi(l.attribute("text:display-levels").value()), 1, level);
      std::string text = l.attribute("style:num-prefix").value();
      // Builds the label pattern from the outermost shown level inwards. Level 3 with two shown
      // levels runs k from 2 to 3 and gives "%2.%3", with the prefix and suffix around it.
      for (int k = level - shown + 1; k <= level; ++k) {
        text += "%" + std::to_string(k);
        if (k < level) text += ".";
      }
      nl.lvl_text = text + l.attribute("style:num-suffix").value();
      // Without a number format the placeholders must go, so the label is rebuilt from prefix and
      // suffix alone.
      if (nl.num_fmt == "none") nl.lvl_text = std::string(l.attribute("style:num-prefix").value()) + l.attribute("style:num-suffix").value();
    }
    pugi::xml_node props = l.child("style:list-level-properties");
    // There are two ways to state a level's position. This one gives the left margin and the
    // first-line indent directly, with a negative indent becoming a hanging one.
    if (pugi::xml_node la = props.child("style:list-level-label-alignment")) {
      if (auto v = LengthTwips(la.attribute("fo:margin-left").value())) nl.ppr.ind.left = *v;
      if (auto v = LengthTwips(la.attribute("fo:text-indent").value())) {
        if (*v < 0) nl.ppr.ind.hanging = -*v;
        else nl.ppr.ind.first_line = *v;
      }
      const char* follow = Attr(la, "text:label-followed-by");
      nl.suffix = Is(follow, "space") ? "space" : Is(follow, "nothing") ? "nothing" : "tab";
    } else {
      // The other way gives the space before the label and the label's width. With 360 twips each,
      // the text starts at 720 and the label hangs back by 360.
      auto indent = LengthTwips(props.attribute("text:space-before").value()).value_or(0);
      auto width = LengthTwips(props.attribute("text:min-label-width").value()).value_or(0);
      nl.ppr.ind.left = indent + width;
      if (width > 0) nl.ppr.ind.hanging = width;
    }
    if (const char* font = Attr(l.child("style:text-properties"), "style:font-name")) {
      auto it = fonts_.find(font);
      nl.rpr.fonts.ascii = nl.rpr.fonts.h_ansi = it != fonts_.end() ? it->second : std::string(font);
    }
    abs.levels.push_back(std::move(nl));
  }
  numbering_.abstracts[id] = std::move(abs);
  numbering_.nums[id] = Num{.id = id, .abstract_id = id};
  return id;
}

// Numbers a list style on first use, so list styles that nothing asks for never enter the
// numbering. Later calls return the same number, and a named list style has one number for both
// scopes.
int StyleTable::ListNum(Scope scope, const std::string& name) {
  if (name.empty()) return 0;
  for (int k : {Key(scope), kNamed}) {
    auto key = std::make_pair(k, name);
    if (auto n = list_nums_.find(key); n != list_nums_.end()) return n->second;
    if (auto s = list_styles_.find(key); s != list_styles_.end()) return list_nums_[key] = MakeList(s->second);
  }
  return 0;
}

std::string StyleTable::DefaultMasterPage() const { return masters_.empty() ? std::string() : masters_.front().name; }

// The result is cached under the requested name, so a name that falls back to the first master
// page is resolved just once too.
std::shared_ptr<const SectionProps> StyleTable::Section(const std::string& master_page) {
  auto it = sections_.find(master_page);
  if (it != sections_.end()) return it->second;
  SectionProps s;
  const MasterPage* mp = nullptr;
  // The loop does not stop at a match, so the last master page with this name wins.
  for (const auto& m : masters_)
    if (m.name == master_page) mp = &m;
  if (!mp && !masters_.empty()) mp = &masters_.front();
  // Stays a null node when no layout is found. Its attributes then read as empty, and the margins
  // take their default of 1440 twips, one inch.
  pugi::xml_node layout;
  if (mp) {
    auto pl = page_layouts_.find(mp->node.attribute("style:page-layout-name").value());
    if (pl != page_layouts_.end()) layout = pl->second;
  }
  pugi::xml_node pp = layout.child("style:page-layout-properties");
  auto len = [](const pugi::xml_node& n, const char* name) { return LengthTwips(n.attribute(name).value()); };
  if (auto v = len(pp, "fo:page-width")) s.page_width = *v;
  if (auto v = len(pp, "fo:page-height")) s.page_height = *v;
  s.landscape = Is(Attr(pp, "style:print-orientation"), "landscape");
  const Twips top = len(pp, "fo:margin-top").value_or(1440), bottom = len(pp, "fo:margin-bottom").value_or(1440);
  s.margin_left = len(pp, "fo:margin-left").value_or(1440);
  s.margin_right = len(pp, "fo:margin-right").value_or(1440);
  s.margin_top = top;
  s.margin_bottom = bottom;
  s.margin_header = top;
  s.margin_footer = bottom;
  // A header sits at the page margin and pushes the body down by its height and spacing.
  auto band = [&](const char* style, bool shown) -> Twips {
    // Height and gap count only if the layout describes the band and the master page has the
    // element. The gap is on the side that faces the body: below a header, above a footer.
    pugi::xml_node hf = layout.child(style).child("style:header-footer-properties");
    if (!hf || !shown) return 0;
    Twips h = len(hf, "svg:height").value_or(len(hf, "fo:min-height").value_or(0));
    Twips gap = len(hf, std::strcmp(style, "style:header-style") == 0 ? "fo:margin-bottom" : "fo:margin-top").value_or(0);
    return h + gap;
  };
  const bool has_header = mp && mp->node.child("style:header");
  const bool has_footer = mp && mp->node.child("style:footer");
  // With a page margin of 1134, a header 300 high and a gap of 280, the body starts at 1714 while
  // margin_header stays at 1134.
  s.margin_top = top + band("style:header-style", has_header);
  s.margin_bottom = bottom + band("style:footer-style", has_footer);
  if (pugi::xml_node cols = pp.child("style:columns")) {
    // A missing or zero count means one column.
    s.columns = std::max(1, std::atoi(cols.attribute("fo:column-count").value()));
    if (auto g = len(cols, "fo:column-gap")) s.column_space = *g;
  }
  if (mp) {
    const std::string base = "odf:" + mp->name + ":";
    struct Kind {
      const char* element;
      const char* kind;
      bool header;
    };
    static constexpr Kind kKinds[] = {{"style:header", "default", true},      {"style:header-left", "even", true},
                                      {"style:header-first", "first", true},  {"style:footer", "default", false},
                                      {"style:footer-left", "even", false},   {"style:footer-first", "first", false}};
    for (const Kind& k : kKinds) {
      pugi::xml_node n = mp->node.child(k.element);
      // An element that is switched off gets no reference, so its kind is absent from the section.
      if (!n || Is(Attr(n, "style:display"), "false")) continue;
      // Adding 6 skips the "style:" prefix, so "style:header-left" of the master page Standard
      // becomes "odf:Standard:header-left".
      HeaderFooterRef ref{k.kind, base + (k.element + 6)};
      (k.header ? s.headers : s.footers).push_back(ref);
      // A separate first header or footer has an effect only if the section is marked as having a
      // title page.
      if (std::strcmp(k.kind, "first") == 0) s.title_page = true;
    }
  }
  auto out = std::make_shared<const SectionProps>(std::move(s));
  sections_[master_page] = out;
  return out;
}

std::optional<Twips> StyleTable::ColumnWidth(Scope scope, const std::string& name) const {
  const Entry* e = Find(scope, "table-column", name);
  if (!e) return std::nullopt;
  return LengthTwips(e->node.child("style:table-column-properties").attribute("style:column-width").value());
}

std::optional<Twips> StyleTable::TableWidth(Scope scope, const std::string& name) const {
  const Entry* e = Find(scope, "table", name);
  if (!e) return std::nullopt;
  return LengthTwips(e->node.child("style:table-properties").attribute("style:width").value());
}

// Any other alignment, or none, gives nullopt, so the caller can tell it from an explicit left.
std::optional<Justification> StyleTable::TableAlign(Scope scope, const std::string& name) const {
  const Entry* e = Find(scope, "table", name);
  if (!e) return std::nullopt;
  const char* a = Attr(e->node.child("style:table-properties"), "table:align");
  if (Is(a, "center")) return Justification::Center;
  if (Is(a, "right")) return Justification::Right;
  if (Is(a, "left")) return Justification::Left;
  return std::nullopt;
}

// A fixed height wins over a minimum height, and `exact` tells the two apart. When the style is
// not found, `exact` is left untouched, so the caller should set it beforehand.
std::optional<Twips> StyleTable::RowHeight(Scope scope, const std::string& name, bool* exact) const {
  const Entry* e = Find(scope, "table-row", name);
  if (!e) return std::nullopt;
  pugi::xml_node p = e->node.child("style:table-row-properties");
  if (auto h = LengthTwips(p.attribute("style:row-height").value())) {
    *exact = true;
    return h;
  }
  *exact = false;
  return LengthTwips(p.attribute("style:min-row-height").value());
}

// Converts the default paragraph style and the named paragraph and text styles. Automatic styles
// are left out, since Paragraph and Span have already turned them into direct formatting.
void StyleTable::Fill(Definitions& defs) {
  StyleSheet& sheet = defs.styles;
  if (auto d = defaults_.find("paragraph"); d != defaults_.end())
    Properties(d->second, &sheet.default_rpr, &sheet.default_ppr);
  for (const auto& [key, e] : styles_) {
    const auto& [k, family, name] = key;
    if (k != kNamed || (family != "paragraph" && family != "text")) continue;
    Style st;
    st.id = StyleId(family, name);
    st.type = family == "paragraph" ? StyleType::Paragraph : StyleType::Character;
    const char* display = Attr(e.node, "style:display-name");
    // The display name is what users see; the internal name, which also serves as the id, stands
    // in when there is none.
    st.name = display ? display : name;
    // The parent is of the same family, so a text style's parent gets the same renaming as its own
    // entry.
    if (const char* p = Attr(e.node, "style:parent-style-name"); p && *p) st.based_on = StyleId(family, p);
    if (const char* n = Attr(e.node, "style:next-style-name"); n && *n) st.next = n;
    st.is_default = family == "paragraph" && name == "Standard";
    // A character style has no paragraph properties, so null is passed for them.
    Properties(e.node, &st.rpr, family == "paragraph" ? &st.ppr : nullptr);
    sheet.styles[st.id] = std::move(st);
  }
  // This is a copy, so lists that ListNum numbers after this point do not reach `defs`.
  defs.numbering = numbering_;
  if (auto d = defaults_.find("paragraph"); d != defaults_.end()) {
    // The default tab distance is a document setting in the model, not a paragraph property. A
    // missing or zero distance leaves the existing setting.
    if (auto tab = LengthTwips(d->second.child("style:paragraph-properties").attribute("style:tab-stop-distance").value());
        tab && *tab > 0)
      defs.settings.default_tab_stop = *tab;
  }
}

}  // namespace engine::odf
