/*
 * Translates character, paragraph, table and list properties of the model into ODF style XML.
 * TextPropertiesAttrs and ParagraphProperties produce the attributes, which NamedStyleXml wraps as
 * styles with fixed names and AutoStyles as numbered ones made on demand. AutoStyles hands back a
 * name at once and collects the definitions and fonts on the side, so its XML is complete only
 * when the last story has been written. Lengths go through Points, and attribute values through A
 * or Esc.
 */
#include "engine/odf/write_props.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/ooxml/write_xml.h"

namespace engine::odf {

using namespace engine::model;

std::string Esc(std::string_view s) {
  std::string out;
  ooxml::AppendEscaped(out, s, true);
  return out;
}

namespace {

// Starts with a space so that calls chain straight after an element name. The value is escaped
// here, so callers pass it plain; escaping it beforehand would do it twice.
void A(std::string& out, const char* name, const std::string& value) {
  out += ' ';
  out += name;
  out += "=\"" + Esc(value) + '"';
}

// The mask keeps six digits, which with # and the terminator fill the eight bytes exactly:
// 0x00FF8000 gives "#ff8000".
std::string Hex(std::uint32_t rgb) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06x", rgb & 0xFFFFFF);
  return buf;
}

const char* kHighlights[][2] = {{"yellow", "#ffff00"},    {"green", "#00ff00"},     {"cyan", "#00ffff"},
                                {"magenta", "#ff00ff"},   {"blue", "#0000ff"},      {"red", "#ff0000"},
                                {"darkBlue", "#000080"},  {"darkCyan", "#008080"},  {"darkGreen", "#008000"},
                                {"darkMagenta", "#800080"}, {"darkRed", "#800000"}, {"darkYellow", "#808000"},
                                {"darkGray", "#808080"},  {"lightGray", "#c0c0c0"}, {"black", "#000000"},
                                {"white", "#ffffff"}};

// Cases name only what differs from a solid line of automatic width: DashLongHeavy gives long-dash
// and bold. None writes its style alone, which still matters because it turns off an underline
// from the parent style.
void Underline(std::string& out, model::Underline u) {
  const char* style = "solid";
  const char* type = nullptr;
  const char* width = nullptr;
  const char* mode = nullptr;
  switch (u) {
    case Underline::None: style = "none"; break;
    case Underline::Single: break;
    case Underline::Words: mode = "skip-white-space"; break;
    case Underline::Double: type = "double"; break;
    case Underline::Thick: width = "bold"; break;
    case Underline::Dotted: style = "dotted"; break;
    case Underline::DottedHeavy: style = "dotted", width = "bold"; break;
    case Underline::Dash: style = "dash"; break;
    case Underline::DashedHeavy: style = "dash", width = "bold"; break;
    case Underline::DashLong: style = "long-dash"; break;
    case Underline::DashLongHeavy: style = "long-dash", width = "bold"; break;
    case Underline::DotDash: style = "dot-dash"; break;
    case Underline::DashDotHeavy: style = "dot-dash", width = "bold"; break;
    case Underline::DotDotDash: style = "dot-dot-dash"; break;
    case Underline::DashDotDotHeavy: style = "dot-dot-dash", width = "bold"; break;
    case Underline::Wave: style = "wave"; break;
    case Underline::WavyHeavy: style = "wave", width = "bold"; break;
    case Underline::WavyDouble: style = "wave", type = "double"; break;
  }
  A(out, "style:text-underline-style", style);
  if (u == Underline::None) return;
  A(out, "style:text-underline-width", width ? width : "auto");
  if (type) A(out, "style:text-underline-type", type);
  if (mode) A(out, "style:text-underline-mode", mode);
}

}  // namespace

// Works in whole numbers, a twip being a twentieth of a point or 5 hundredths: 25 gives "1.25pt",
// 30 gives "1.5pt" after its last zero is dropped, 21 gives "1.05pt" thanks to the two-digit
// padding, and -7 gives "-0.35pt". The value is widened before it is negated, so that the smallest
// one does not overflow.
std::string Points(Twips twips) {
  const long long t = twips < 0 ? -static_cast<long long>(twips) : twips;
  std::string s = (twips < 0 ? "-" : "") + std::to_string(t / 20);
  if (const long long hundredths = t % 20 * 5; hundredths != 0) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02lld", hundredths);
    s += '.';
    s += buf;
    if (s.back() == '0') s.pop_back();
  }
  return s + "pt";
}

// Writes attributes only for properties that are set, so that the rest comes from the parent
// style. A property set to off is written too, for instance as "normal" or "none", to cancel what
// would be inherited.
std::string TextPropertiesAttrs(const CharProps& p, std::set<std::string>& fonts) {
  std::string out;
  auto font = [&](const char* attr, const std::optional<std::string>& f) {
    if (!f || f->empty()) return;
    fonts.insert(*f);
    A(out, attr, *f);
  };
  // Both fonts map to one ODF attribute; h_ansi counts only when ascii is unset.
  font("style:font-name", p.fonts.ascii ? p.fonts.ascii : p.fonts.h_ansi);
  font("style:font-name-asian", p.fonts.east_asia);
  font("style:font-name-complex", p.fonts.cs);
  auto half_points = [](int hp) {
    char buf[16];
    // Sizes are in half points: 21 gives "10.5pt" and 24 gives "12pt".
    std::snprintf(buf, sizeof buf, hp % 2 ? "%d.5pt" : "%dpt", hp / 2);
    return std::string(buf);
  };
  if (p.size && *p.size > 0) A(out, "fo:font-size", half_points(*p.size));
  if (p.size_cs && *p.size_cs > 0) A(out, "style:font-size-complex", half_points(*p.size_cs));
  if (p.bold) A(out, "fo:font-weight", *p.bold ? "bold" : "normal");
  if (p.bold_cs) A(out, "style:font-weight-complex", *p.bold_cs ? "bold" : "normal");
  if (p.italic) A(out, "fo:font-style", *p.italic ? "italic" : "normal");
  if (p.italic_cs) A(out, "style:font-style-complex", *p.italic_cs ? "italic" : "normal");
  if (p.underline) Underline(out, *p.underline);
  if (p.underline_color && !p.underline_color->automatic) A(out, "style:text-underline-color", Hex(p.underline_color->rgb));
  // A double line wins over the single setting. With strike on and dstrike off the text keeps its
  // single line, because an off dstrike writes "none" only when strike is unset.
  if (p.dstrike == true) {
    A(out, "style:text-line-through-style", "solid");
    A(out, "style:text-line-through-type", "double");
  } else if (p.strike) {
    A(out, "style:text-line-through-style", *p.strike ? "solid" : "none");
  } else if (p.dstrike == false) {
    A(out, "style:text-line-through-style", "none");
  }
  if (p.color) {
    if (p.color->automatic) A(out, "style:use-window-font-color", "true");
    else A(out, "fo:color", Hex(p.color->rgb));
  }
  if (p.shading_fill && p.shading_fill->size() == 6 && *p.shading_fill != "auto") {
    A(out, "fo:background-color", "#" + *p.shading_fill);
  } else if (p.highlight) {
    for (const auto& h : kHighlights)
      if (*p.highlight == h[0]) A(out, "fo:background-color", h[1]);
  }
  if (p.vert_align) {
    A(out, "style:text-position",
      *p.vert_align == VertAlign::Superscript ? "super 58%" : *p.vert_align == VertAlign::Subscript ? "sub 58%" : "0% 100%");
  }
  if (p.small_caps) A(out, "fo:font-variant", *p.small_caps ? "small-caps" : "normal");
  if (p.caps) A(out, "fo:text-transform", *p.caps ? "uppercase" : "none");
  if (p.vanish) A(out, "text:display", *p.vanish ? "none" : "true");
  if (p.spacing) A(out, "fo:letter-spacing", *p.spacing == 0 ? "normal" : Points(*p.spacing));
  if (p.lang && !p.lang->empty()) {
    // "en-US" becomes language en and country US; "de" has no dash, so substr takes it whole and
    // no country is written.
    const std::size_t dash = p.lang->find('-');
    A(out, "fo:language", p.lang->substr(0, dash));
    if (dash != std::string::npos) A(out, "fo:country", p.lang->substr(dash + 1));
  }
  return out;
}

// Returns the attributes and, apart from them, the child elements, because tab stops are elements
// inside paragraph-properties.
std::pair<std::string, std::string> ParagraphProperties(const ParaProps& p) {
  std::string out, kids;
  if (p.jc) {
    // Indexed by the enum's value, so the order has to follow Justification, and a value added
    // there needs an entry here.
    static const char* names[] = {"start", "center", "end", "justify", "justify"};
    A(out, "fo:text-align", names[static_cast<int>(*p.jc)]);
  }
  if (p.ind.left) A(out, "fo:margin-left", Points(*p.ind.left));
  if (p.ind.right) A(out, "fo:margin-right", Points(*p.ind.right));
  // A hanging indent is a negative first-line indent in ODF and takes precedence: 360 gives
  // "-18pt".
  if (p.ind.hanging) A(out, "fo:text-indent", Points(-*p.ind.hanging));
  else if (p.ind.first_line) A(out, "fo:text-indent", Points(*p.ind.first_line));
  if (p.spacing.before) A(out, "fo:margin-top", Points(*p.spacing.before));
  if (p.spacing.after) A(out, "fo:margin-bottom", Points(*p.spacing.after));
  if (p.spacing.line) {
    const LineRule rule = p.spacing.line_rule.value_or(LineRule::Auto);
    if (rule == LineRule::Auto) {
      char buf[32];
      // Under the auto rule 240 stands for single spacing, so 240 gives 100% and 276 gives 115%.
      std::snprintf(buf, sizeof buf, "%.4f%%", *p.spacing.line / 2.4);
      A(out, "fo:line-height", buf);
    } else if (rule == LineRule::Exact) {
      A(out, "fo:line-height", Points(*p.spacing.line));
    } else {
      A(out, "style:line-height-at-least", Points(*p.spacing.line));
    }
  }
  if (p.page_break_before) A(out, "fo:break-before", *p.page_break_before ? "page" : "auto");
  if (p.keep_next) A(out, "fo:keep-with-next", *p.keep_next ? "always" : "auto");
  if (p.keep_lines) A(out, "fo:keep-together", *p.keep_lines ? "always" : "auto");
  if (p.widow_control) {
    A(out, "fo:widows", *p.widow_control ? "2" : "0");
    A(out, "fo:orphans", *p.widow_control ? "2" : "0");
  }
  if (p.contextual_spacing) A(out, "style:contextual-spacing", *p.contextual_spacing ? "true" : "false");
  if (p.bidi) A(out, "style:writing-mode", *p.bidi ? "rl-tb" : "lr-tb");
  if (!p.tabs.empty()) {
    kids += "<style:tab-stops>";
    for (const TabStop& t : p.tabs) {
      // Neither kind is a position the text can move to, so no stop is written.
      if (t.align == TabAlign::Clear || t.align == TabAlign::Bar) continue;
      std::string a;
      A(a, "style:position", Points(t.pos));
      if (t.align == TabAlign::Center) A(a, "style:type", "center");
      else if (t.align == TabAlign::Right) A(a, "style:type", "right");
      else if (t.align == TabAlign::Decimal) A(a, "style:type", "char"), A(a, "style:char", ".");
      const char* leader = t.leader == TabLeader::Dot        ? "."
                           : t.leader == TabLeader::Hyphen     ? "-"
                           : t.leader == TabLeader::Underscore ? "_"
                           : t.leader == TabLeader::None       ? nullptr
                                                               : "\xC2\xB7";
      if (leader) A(a, "style:leader-text", leader);
      kids += "<style:tab-stop" + a + "/>";
    }
    kids += "</style:tab-stops>";
  }
  return {out, kids};
}

namespace {

// The paragraph properties a paragraph states itself, beyond its style, list, outline level and section.
ParaProps Direct(const ParaProps& p) {
  // Paragraph compares this copy with an empty ParaProps. If style stayed set, a paragraph that
  // only names a style would get a needless automatic one.
  ParaProps d = p;
  d.style.reset();
  d.numbering.reset();
  d.outline_level.reset();
  d.section.reset();
  return d;
}

// Paragraph properties come before text properties, and an empty set writes no element at all.
std::string PropsXml(const std::string& text, const std::pair<std::string, std::string>& para) {
  std::string body;
  if (!para.first.empty() || !para.second.empty())
    body += "<style:paragraph-properties" + para.first + (para.second.empty() ? "/>" : ">" + para.second + "</style:paragraph-properties>");
  if (!text.empty()) body += "<style:text-properties" + text + "/>";
  return body;
}

}  // namespace

// `body` begins inside the start tag: further attributes, then ">", then the children, so callers
// supply the ">" themselves. Kind and body together form the key, so a second request for the same
// style returns the first one's name. Numbers run per kind, after the pool's prefix: P1, P2, T1,
// or MP1 with prefix M.
std::string AutoStyles::Intern(const std::string& kind, const std::string& body) {
  auto it = names_.find(kind + "\n" + body);
  if (it != names_.end()) return it->second;
  const std::string name = prefix_ + kind + std::to_string(++counts_[kind]);
  names_.emplace(kind + "\n" + body, name);
  std::string family = kind == "P" ? "paragraph" : kind == "T" ? "text" : kind == "Tbl" ? "table" : kind == "Col" ? "table-column" : "table-row";
  xml_ += "<style:style style:name=\"" + name + "\" style:family=\"" + family + "\"" + body + "</style:style>";
  return name;
}

std::string AutoStyles::Paragraph(const ParaProps& p, const std::string& master_page, const CharProps* text) {
  const ParaProps direct = Direct(p);
  CharProps own;
  if (text) {
    own = *text;
    own.style.reset();
  }
  // With nothing of its own the paragraph uses its named style directly, or gets "" when it has
  // none. A master page forces an automatic style, since ODF states the page change in the
  // paragraph's style.
  if (direct == ParaProps() && master_page.empty() && own == CharProps()) return p.style.value_or("");
  std::string head;
  if (p.style) A(head, "style:parent-style-name", *p.style);
  if (!master_page.empty()) A(head, "style:master-page-name", master_page);
  return Intern("P", head + ">" + PropsXml(TextPropertiesAttrs(own, fonts_), ParagraphProperties(direct)));
}

// Works like Paragraph: props that only name the style Emphasis return "Emphasis", while the same
// with bold added make a T style whose parent is Emphasis. InlineOut opens no span for "".
std::string AutoStyles::Text(const CharProps& p) {
  CharProps direct = p;
  direct.style.reset();
  if (direct == CharProps()) return p.style.value_or("");
  std::string head;
  if (p.style) A(head, "style:parent-style-name", *p.style);
  return Intern("T", head + ">" + PropsXml(TextPropertiesAttrs(direct, fonts_), {}));
}

std::string AutoStyles::Table(std::optional<Twips> width, std::optional<Justification> jc) {
  std::string a;
  if (width && *width > 0) A(a, "style:width", Points(*width));
  A(a, "table:align", jc == Justification::Center ? "center" : jc == Justification::Right ? "right" : "left");
  return Intern("Tbl", "><style:table-properties" + a + "/>");
}

std::string AutoStyles::Column(Twips width) {
  std::string a;
  A(a, "style:column-width", Points(width));
  return Intern("Col", "><style:table-column-properties" + a + "/>");
}

// No height means no style, told by an empty name. An exact height is fixed, otherwise the row may
// grow.
std::string AutoStyles::Row(std::optional<Twips> height, bool exact) {
  if (!height) return {};
  std::string a;
  A(a, exact ? "style:row-height" : "style:min-row-height", Points(*height));
  return Intern("Row", "><style:table-row-properties" + a + "/>");
}

// The name comes from num_id, L3 or ML3 for 3, and the style is written to this pool on first use
// only. An id with no definition still gets a style, with nine default levels numbered "1.".
std::string AutoStyles::List(int num_id, const Numbering& numbering) {
  const std::string name = prefix_ + "L" + std::to_string(num_id);
  if (!lists_.insert(num_id).second) return name;
  const AbstractNum* abs = nullptr;
  if (auto n = numbering.nums.find(num_id); n != numbering.nums.end())
    if (auto a = numbering.abstracts.find(n->second.abstract_id); a != numbering.abstracts.end()) abs = &a->second;
  std::string x = "<text:list-style style:name=\"" + name + "\">";
  for (int level = 1; level <= 9; ++level) {
    // Model levels count from 0 and ODF levels from 1. If two share an ilvl, the last one is used.
    const NumberingLevel* l = nullptr;
    if (abs)
      for (const auto& cand : abs->levels)
        if (cand.ilvl == level - 1) l = &cand;
    // A level 3 that states no indents gets a margin of 1080 twips, 54pt, and a first-line indent
    // of -18pt that makes room for the label.
    const Twips left = l && l->ppr.ind.left ? *l->ppr.ind.left : 360 * level;
    const Twips hanging = l && l->ppr.ind.hanging ? *l->ppr.ind.hanging : 360;
    std::string props = "<style:list-level-properties text:list-level-position-and-space-mode=\"label-alignment\">"
                        "<style:list-level-label-alignment text:label-followed-by=\"" +
                        std::string(l && l->suffix == "space" ? "space" : l && l->suffix == "nothing" ? "nothing" : "listtab") +
                        "\" fo:text-indent=\"" + Points(-hanging) + "\" fo:margin-left=\"" + Points(left) +
                        "\"/></style:list-level-properties>";
    if (l && l->num_fmt == "bullet") {
      x += "<text:list-level-style-bullet text:level=\"" + std::to_string(level) + "\" text:bullet-char=\"" +
           Esc(l->lvl_text.empty() ? "\xE2\x80\xA2" : l->lvl_text) + "\">" + props + "</text:list-level-style-bullet>";
      continue;
    }
    static const std::map<std::string, std::string> kFormats = {
        {"decimal", "1"}, {"lowerLetter", "a"}, {"upperLetter", "A"}, {"lowerRoman", "i"}, {"upperRoman", "I"}};
    std::string format = "1", prefix, suffix = ".";
    int shown = 1;
    if (l) {
      auto f = kFormats.find(l->num_fmt);
      // Formats the table lacks are numbered as decimal, while "none" gives an empty format, which
      // shows no number.
      format = f != kFormats.end() ? f->second : l->num_fmt == "none" ? "" : "1";
      // "%1.%2." shows two levels, with "." after the last.
      const std::size_t first = l->lvl_text.find('%'), last = l->lvl_text.rfind('%');
      prefix = first == std::string::npos ? l->lvl_text : l->lvl_text.substr(0, first);
      suffix = last == std::string::npos ? "" : l->lvl_text.substr(std::min(last + 2, l->lvl_text.size()));
      shown = 0;
      for (char c : l->lvl_text) shown += c == '%';
      // A level can show its own number and those above it, so level 2 shows at most two.
      shown = std::clamp(shown, 1, level);
    }
    x += "<text:list-level-style-number text:level=\"" + std::to_string(level) + "\" style:num-format=\"" + format + "\"";
    if (!prefix.empty()) x += " style:num-prefix=\"" + Esc(prefix) + "\"";
    if (!suffix.empty()) x += " style:num-suffix=\"" + Esc(suffix) + "\"";
    if (shown > 1) x += " text:display-levels=\"" + std::to_string(shown) + "\"";
    if (l && l->start != 1) x += " text:start-value=\"" + std::to_string(l->start) + "\"";
    x += ">" + props + "</text:list-level-style-number>";
  }
  xml_ += x + "</text:list-style>";
  return name;
}

std::string NamedStyleXml(const Style& s, std::set<std::string>& fonts) {
  const bool para = s.type == StyleType::Paragraph;
  std::string x = "<style:style";
  A(x, "style:name", s.id);
  if (!s.name.empty() && s.name != s.id) A(x, "style:display-name", s.name);
  A(x, "style:family", para ? "paragraph" : "text");
  if (s.based_on) A(x, "style:parent-style-name", *s.based_on);
  if (para && s.next) A(x, "style:next-style-name", *s.next);
  // Model outline levels start at 0 and ODF's at 1; 9 stands for body text and writes nothing.
  if (para && s.ppr.outline_level && *s.ppr.outline_level < 9)
    A(x, "style:default-outline-level", std::to_string(*s.ppr.outline_level + 1));
  CharProps rpr = s.rpr;
  rpr.style.reset();
  ParaProps ppr = Direct(s.ppr);
  return x + ">" + PropsXml(TextPropertiesAttrs(rpr, fonts), para ? ParagraphProperties(ppr) : std::pair<std::string, std::string>()) +
         "</style:style>";
}

}  // namespace engine::odf
