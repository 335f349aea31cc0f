/*
 * Turns stated formatting into effective values by laying partial property sets over one another,
 * the later statement winning. Resolver flattens each style's basedOn chain once and caches it;
 * Para(), Char() and Table() then stack defaults, styles and direct formatting and fill what is
 * still absent with fixed values. Character toggles are the exception, as styles flip them instead
 * of replacing them. ListCounter builds on the same resolver: it takes effective paragraphs in
 * document order, keeps running counts per abstract list, and renders the label text through
 * FormatNumber().
 */
#include "engine/model/resolve.h"

#include <algorithm>
#include <set>

#include "engine/model/document.h"
#include "engine/model/text.h"

namespace engine::model {

namespace {

// An absent `over` leaves the inherited value alone, whereas a stated false or 0 does replace it.
template <typename T>
void Take(std::optional<T>& base, const std::optional<T>& over) {
  if (over) base = over;
}

void OverlayFonts(FontNames& b, const FontNames& o) {
  // A name stated at a level replaces a theme reference inherited from below; a theme
  // reference at the same level wins over the name.
  auto slot = [](std::optional<std::string>& name, std::optional<std::string>& theme, const std::optional<std::string>& oname,
                 const std::optional<std::string>& otheme) {
    if (oname) {
      name = oname;
      // Without this reset the inherited theme reference would still win, because Char() looks at
      // the theme before the name.
      theme.reset();
    }
    // The name is kept beside the theme reference, as the fallback when the theme yields no font.
    if (otheme) theme = otheme;
  };
  slot(b.ascii, b.ascii_theme, o.ascii, o.ascii_theme);
  slot(b.h_ansi, b.h_ansi_theme, o.h_ansi, o.h_ansi_theme);
  slot(b.east_asia, b.east_asia_theme, o.east_asia, o.east_asia_theme);
  slot(b.cs, b.cs_theme, o.cs, o.cs_theme);
}

// Char properties apart from the toggles, which Char() combines level by level.
void OverlayPlain(CharProps& b, const CharProps& o) {
  Take(b.style, o.style);
  OverlayFonts(b.fonts, o.fonts);
  Take(b.size, o.size);
  Take(b.size_cs, o.size_cs);
  Take(b.underline, o.underline);
  Take(b.underline_color, o.underline_color);
  Take(b.color, o.color);
  Take(b.highlight, o.highlight);
  Take(b.vert_align, o.vert_align);
  Take(b.spacing, o.spacing);
  Take(b.position, o.position);
  Take(b.kern, o.kern);
  Take(b.lang, o.lang);
  Take(b.shading_fill, o.shading_fill);
}

// Pairs a stated toggle with its effective result through member pointers, so that Overlay() and
// Char() run over one table. A toggle left out of kToggles would be neither inherited nor
// resolved.
struct Toggle {
  std::optional<bool> CharProps::*field;
  bool EffectiveChar::*out;
};
constexpr Toggle kToggles[] = {
    {&CharProps::bold, &EffectiveChar::bold},         {&CharProps::bold_cs, &EffectiveChar::bold_cs},
    {&CharProps::italic, &EffectiveChar::italic},     {&CharProps::italic_cs, &EffectiveChar::italic_cs},
    {&CharProps::strike, &EffectiveChar::strike},     {&CharProps::dstrike, &EffectiveChar::dstrike},
    {&CharProps::caps, &EffectiveChar::caps},         {&CharProps::small_caps, &EffectiveChar::small_caps},
    {&CharProps::vanish, &EffectiveChar::vanish},
};

// Widens byte by byte, which is right only for ASCII; level text, which can hold UTF-8, goes
// through Utf8ToUtf16() instead.
std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Takes the largest part that fits, again and again. The subtractive pairs stand in the table as
// parts of their own, so 1994 gives m, cm, xc, iv. Zero gives an empty string, which is why
// FormatNumber() checks the range first.
std::string Roman(int v) {
  static const std::pair<int, const char*> kParts[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                       {90, "xc"},  {50, "l"},   {40, "xl"},  {10, "x"},   {9, "ix"},
                                                       {5, "v"},    {4, "iv"},   {1, "i"}};
  std::string out;
  for (const auto& [n, s] : kParts)
    while (v >= n) {
      out += s;
      v -= n;
    }
  return out;
}

}  // namespace

// Here toggles simply replace one another, as they should between a style and the style it is
// based on. The flipping between table, paragraph and character styles happens in Char().
void Overlay(CharProps& base, const CharProps& over) {
  OverlayPlain(base, over);
  for (const Toggle& t : kToggles) Take(base.*t.field, over.*t.field);
}

void Overlay(ParaProps& b, const ParaProps& o) {
  Take(b.style, o.style);
  Take(b.jc, o.jc);
  Take(b.ind.left, o.ind.left);
  Take(b.ind.right, o.ind.right);
  // First line and hanging indents exclude each other: the later statement wins.
  if (o.ind.first_line) {
    b.ind.first_line = o.ind.first_line;
    b.ind.hanging.reset();
  }
  // When one level states both indents, hanging wins, because it is handled second and clears the
  // first line.
  if (o.ind.hanging) {
    b.ind.hanging = o.ind.hanging;
    b.ind.first_line.reset();
  }
  Take(b.spacing.before, o.spacing.before);
  Take(b.spacing.after, o.spacing.after);
  // Space stated in twips replaces the automatic space inherited from a style.
  if (o.spacing.before && !o.spacing.before_auto) b.spacing.before_auto.reset();
  if (o.spacing.after && !o.spacing.after_auto) b.spacing.after_auto.reset();
  Take(b.spacing.before_auto, o.spacing.before_auto);
  Take(b.spacing.after_auto, o.spacing.after_auto);
  Take(b.spacing.line, o.spacing.line);
  Take(b.spacing.line_rule, o.spacing.line_rule);
  Take(b.contextual_spacing, o.contextual_spacing);
  Take(b.keep_next, o.keep_next);
  Take(b.keep_lines, o.keep_lines);
  Take(b.page_break_before, o.page_break_before);
  Take(b.widow_control, o.widow_control);
  Take(b.suppress_auto_hyphens, o.suppress_auto_hyphens);
  Take(b.bidi, o.bidi);
  for (auto side : {&ParaBorders::top, &ParaBorders::left, &ParaBorders::bottom, &ParaBorders::right,
                    &ParaBorders::between, &ParaBorders::bar})
    Take(b.borders.*side, o.borders.*side);
  Take(b.shading, o.shading);
  Take(b.numbering, o.numbering);
  // Stops are only appended, Clear entries included. Para() replays the list in order, so lower
  // levels must come first for a Clear to remove what they stated.
  b.tabs.insert(b.tabs.end(), o.tabs.begin(), o.tabs.end());
  Take(b.outline_level, o.outline_level);
  // The section is a shared pointer, not an optional, so null plays the part of "not stated".
  if (o.section) b.section = o.section;
}

void Overlay(TableProps& b, const TableProps& o) {
  Take(b.style, o.style);
  // A width and its type travel together, since the number means nothing without its unit. With no
  // width, only a type other than "auto" counts as stated, because "auto" is also the field's
  // initial value.
  if (o.width) {
    b.width = o.width;
    b.width_type = o.width_type;
  } else if (o.width_type != "auto") {
    b.width_type = o.width_type;
  }
  Take(b.jc, o.jc);
  Take(b.indent, o.indent);
  if (!o.grid.empty()) b.grid = o.grid;
  // Borders are replaced as one set, which keeps the parsed sides and their XML in step; the cell
  // margins below merge side by side.
  if (!o.borders_xml.empty() || !o.borders.Empty()) {
    b.borders = o.borders;
    b.borders_xml = o.borders_xml;
  }
  Take(b.cell_margins.top, o.cell_margins.top);
  Take(b.cell_margins.left, o.cell_margins.left);
  Take(b.cell_margins.bottom, o.cell_margins.bottom);
  Take(b.cell_margins.right, o.cell_margins.right);
  if (!o.raw_xml.empty()) b.raw_xml = o.raw_xml;
}

// A null argument becomes empty definitions, so the other methods can use defs_ without checking
// it.
Resolver::Resolver(std::shared_ptr<const Definitions> defs) : defs_(defs ? std::move(defs) : std::make_shared<Definitions>()) {}

// Returns a reference into the cache. Char() holds several of these at once while asking for more,
// so chains_ must be a container whose insertions leave existing elements in place. An unknown id
// gives an empty chain, which is cached too.
const Resolver::Chain& Resolver::StyleChain(const std::string& id) const {
  auto it = chains_.find(id);
  if (it != chains_.end()) return it->second;
  // The basedOn chain from the root down, cut at a cycle or after 64 links.
  std::vector<const Style*> chain;
  std::set<std::string> seen;
  const Style* s = defs_->styles.Find(id);
  // If A is based on B and B on A, the walk collects A and B, then stops when A fails to insert a
  // second time.
  while (s && chain.size() < 64 && seen.insert(s->id).second) {
    chain.push_back(s);
    s = s->based_on ? defs_->styles.Find(*s->based_on) : nullptr;
  }
  Chain c;
  // The walk went from the style up to its root, so it is replayed backwards to let the derived
  // style win.
  for (auto r = chain.rbegin(); r != chain.rend(); ++r) {
    Overlay(c.rpr, (*r)->rpr);
    Overlay(c.ppr, (*r)->ppr);
    if ((*r)->tblpr) Overlay(c.tblpr, *(*r)->tblpr);
  }
  // The style's own id stays, not its ancestors'.
  c.rpr.style.reset();
  c.ppr.style.reset();
  c.tblpr.style.reset();
  return chains_.emplace(id, std::move(c)).first->second;
}

// May return an empty string, in which case callers leave out the paragraph style layer.
std::string Resolver::DefaultParagraphStyle() const {
  if (const Style* s = defs_->styles.DefaultOf(StyleType::Paragraph)) return s->id;
  if (const Style* s = defs_->styles.Find("Normal"); s && s->type == StyleType::Paragraph) return s->id;
  return {};
}

std::string Resolver::ThemeFont(const std::string& ref) const {
  const Theme& t = defs_->theme;
  bool major = ref.rfind("major", 0) == 0;
  bool minor = ref.rfind("minor", 0) == 0;
  if (!major && !minor) return {};
  // Both prefixes are five characters long: "minorHAnsi" leaves "HAnsi". An unknown remainder
  // returns an empty string, and the caller falls back to the stated name.
  std::string rest = ref.substr(5);
  if (rest == "HAnsi" || rest == "Ascii") return major ? t.major_latin : t.minor_latin;
  if (rest == "EastAsia") return major ? t.major_east_asia : t.minor_east_asia;
  if (rest == "Bidi") return major ? t.major_cs : t.minor_cs;
  return {};
}

// Returns a pointer into the levels_ cache, or null when numbering is off or the num, its abstract
// list or the level does not exist. Failed lookups are not cached.
const NumberingLevel* Resolver::Level(const NumberingRef& ref) const {
  if (ref.num_id == 0) return nullptr;
  auto key = std::make_pair(ref.num_id, ref.level);
  auto cached = levels_.find(key);
  if (cached != levels_.end()) return &cached->second;
  const Numbering& n = defs_->numbering;
  auto num = n.nums.find(ref.num_id);
  if (num == n.nums.end()) return nullptr;
  const NumberingLevel* found = nullptr;
  auto ov = num->second.level_overrides.find(ref.level);
  // A level override replaces the abstract list's level entirely; the two are not merged.
  if (ov != num->second.level_overrides.end()) {
    found = &ov->second;
  } else {
    auto abs = n.abstracts.find(num->second.abstract_id);
    if (abs == n.abstracts.end()) return nullptr;
    for (const auto& l : abs->second.levels)
      if (l.ilvl == ref.level) found = &l;
  }
  if (!found) return nullptr;
  // The start override goes into a copy, since the definitions are shared and must not change.
  NumberingLevel level = *found;
  auto start = num->second.start_overrides.find(ref.level);
  if (start != num->second.start_overrides.end()) level.start = start->second;
  return &levels_.emplace(key, std::move(level)).first->second;
}

// Layers from weakest to strongest: document defaults, table style, paragraph style, numbering
// level, the paragraph's own properties.
EffectivePara Resolver::Para(const ParaProps& para, const TableProps* table) const {
  ParaProps p = defs_->styles.default_ppr;
  if (table && table->style) Overlay(p, StyleChain(*table->style).ppr);
  std::string style = para.style ? *para.style : DefaultParagraphStyle();
  if (!style.empty()) Overlay(p, StyleChain(style).ppr);
  // The reference has to be settled before the paragraph's own properties are laid on, because the
  // level's formatting belongs beneath them. A paragraph stating num_id 0 still overrides its
  // style's list here, and so ends up unnumbered.
  std::optional<NumberingRef> num = para.numbering ? para.numbering : p.numbering;
  if (num && num->num_id != 0)
    if (const NumberingLevel* level = Level(*num)) Overlay(p, level->ppr);
  Overlay(p, para);

  EffectivePara e;
  e.style = style;
  e.jc = p.jc.value_or(Justification::Left);
  e.ind_left = p.ind.left.value_or(0);
  e.ind_right = p.ind.right.value_or(0);
  // A hanging indent is a negative first line: hanging 360 becomes -360. Overlay() leaves at most
  // one of the two set by the paragraph's layers.
  e.ind_first_line = p.ind.hanging ? -*p.ind.hanging : p.ind.first_line.value_or(0);
  e.space_before = p.spacing.before.value_or(0);
  e.space_after = p.spacing.after.value_or(0);
  e.before_auto = p.spacing.before_auto.value_or(false);
  e.after_auto = p.spacing.after_auto.value_or(false);
  // 240 with the Auto rule is one single line, as the unit is 240ths.
  e.line = p.spacing.line.value_or(240);
  e.line_rule = p.spacing.line_rule.value_or(LineRule::Auto);
  e.contextual_spacing = p.contextual_spacing.value_or(false);
  e.keep_next = p.keep_next.value_or(false);
  e.keep_lines = p.keep_lines.value_or(false);
  e.page_break_before = p.page_break_before.value_or(false);
  e.widow_control = p.widow_control.value_or(true);
  e.suppress_auto_hyphens = p.suppress_auto_hyphens.value_or(false);
  e.bidi = p.bidi.value_or(false);
  e.borders = p.borders;
  e.shading = p.shading;
  if (num && num->num_id != 0) e.numbering = num;
  // Tab stops in statement order: a stop replaces one at its position, a Clear removes it.
  for (const TabStop& t : p.tabs) {
    // Erasing before adding keeps positions unique. An inherited stop at 720 followed by a Clear
    // at 720 leaves none there, and a later stop at 720 would put one back.
    e.tabs.erase(std::remove_if(e.tabs.begin(), e.tabs.end(), [&](const TabStop& x) { return x.pos == t.pos; }),
                 e.tabs.end());
    if (t.align != TabAlign::Clear) e.tabs.push_back(t);
  }
  std::sort(e.tabs.begin(), e.tabs.end(), [](const TabStop& a, const TabStop& b) { return a.pos < b.pos; });
  e.outline_level = p.outline_level.value_or(9);
  return e;
}

// Works in two passes over the same style levels: plain properties, where the last statement wins,
// then toggles, which need to see each level separately.
EffectiveChar Resolver::Char(const CharProps& run, const ParaProps* para, const TableProps* table) const {
  const CharProps& defaults = defs_->styles.default_rpr;
  CharProps plain = defaults;
  // Table, paragraph and character style, in rising precedence; a null entry is a level that does
  // not apply.
  const CharProps* levels[3] = {nullptr, nullptr, nullptr};
  if (table && table->style) levels[0] = &StyleChain(*table->style).rpr;
  std::string pstyle = para && para->style ? *para->style : DefaultParagraphStyle();
  if (!pstyle.empty()) levels[1] = &StyleChain(pstyle).rpr;
  std::string cstyle;
  if (run.style) {
    cstyle = *run.style;
  } else if (const Style* d = defs_->styles.DefaultOf(StyleType::Character)) {
    cstyle = d->id;
  }
  if (!cstyle.empty()) levels[2] = &StyleChain(cstyle).rpr;
  for (const CharProps* l : levels)
    if (l) OverlayPlain(plain, *l);
  OverlayPlain(plain, run);

  EffectiveChar e;
  for (const Toggle& t : kToggles) {
    // Each style level that states true flips the value, while false or absent leaves it. Bold in
    // both the paragraph and the character style goes false, true, false, so the text is not bold.
    // The run's own statement is absolute and ignores the count.
    bool v = (defaults.*t.field).value_or(false);
    for (const CharProps* l : levels)
      if (l && (l->*t.field).value_or(false)) v = !v;
    if ((run.*t.field).has_value()) v = *(run.*t.field);
    e.*t.out = v;
  }
  auto font = [&](const std::optional<std::string>& name, const std::optional<std::string>& theme) {
    if (theme) {
      std::string f = ThemeFont(*theme);
      if (!f.empty()) return f;
    }
    return name.value_or(std::string());
  };
  e.font_ascii = font(plain.fonts.ascii, plain.fonts.ascii_theme);
  e.font_h_ansi = font(plain.fonts.h_ansi, plain.fonts.h_ansi_theme);
  e.font_east_asia = font(plain.fonts.east_asia, plain.fonts.east_asia_theme);
  e.font_cs = font(plain.fonts.cs, plain.fonts.cs_theme);
  // The ascii and h_ansi fonts stand in for each other, so both are empty only when neither was
  // given.
  if (e.font_h_ansi.empty()) e.font_h_ansi = e.font_ascii;
  if (e.font_ascii.empty()) e.font_ascii = e.font_h_ansi;
  // Half-points, so 20 is 10 pt.
  e.size = plain.size.value_or(20);
  e.size_cs = plain.size_cs.value_or(e.size);
  e.underline = plain.underline.value_or(Underline::None);
  e.underline_color = plain.underline_color;
  e.color = plain.color.value_or(Color{.automatic = true});
  e.highlight = plain.highlight.value_or("none");
  e.vert_align = plain.vert_align.value_or(VertAlign::Baseline);
  e.spacing = plain.spacing.value_or(0);
  e.position = plain.position.value_or(0);
  e.kern = plain.kern.value_or(0);
  e.lang = plain.lang.value_or(std::string());
  e.shading_fill = plain.shading_fill.value_or(std::string());
  if (e.shading_fill == "auto") e.shading_fill.clear();
  // Only the run's stated style is reported, not the default character style used above; Para()
  // and Table() do report the default they fell back to.
  e.style = run.style.value_or(std::string());
  return e;
}

// The table's own properties go over its style's flattened chain; a table naming no style uses the
// default table style, if there is one.
EffectiveTable Resolver::Table(const TableProps& table) const {
  TableProps t;
  std::string style;
  if (table.style) {
    style = *table.style;
  } else if (const Style* d = defs_->styles.DefaultOf(StyleType::Table)) {
    style = d->id;
  }
  if (!style.empty()) Overlay(t, StyleChain(style).tblpr);
  Overlay(t, table);
  EffectiveTable e;
  e.style = style;
  e.width = t.width;
  e.width_type = t.width_type;
  e.jc = t.jc.value_or(Justification::Left);
  e.indent = t.indent.value_or(0);
  e.borders = t.borders;
  e.cell_margins = t.cell_margins;
  return e;
}

std::u16string FormatNumber(int value, const std::string& fmt) {
  if (fmt == "none" || fmt == "bullet") return {};
  if (value < 0) value = 0;
  if (fmt == "lowerLetter" || fmt == "upperLetter") {
    // Zero has no letter, so it is written as a digit.
    if (value <= 0) return Ascii(std::to_string(value));
    // a..z, then aa..zz, aaa..: the letter repeated, as Word counts.
    char letter = static_cast<char>((fmt == "lowerLetter" ? 'a' : 'A') + (value - 1) % 26);
    // For 28, 27 % 26 picks 'b' and 27 / 26 + 1 repeats it twice: "bb".
    return Ascii(std::string(static_cast<std::size_t>((value - 1) / 26 + 1), letter));
  }
  if (fmt == "lowerRoman" || fmt == "upperRoman") {
    if (value <= 0 || value >= 4000) return Ascii(std::to_string(value));
    std::string r = Roman(value);
    if (fmt == "upperRoman")
      for (char& c : r) c = static_cast<char>(c - 'a' + 'A');
    return Ascii(r);
  }
  if (fmt == "decimalZero" && value < 10) return Ascii("0" + std::to_string(value));
  if (fmt == "ordinal") {
    // The last two digits are tested before the last one, so 11 and 112 take "th" while 21 takes
    // "st".
    int t = value % 100, u = value % 10;
    const char* suffix = (t >= 11 && t <= 13) ? "th" : u == 1 ? "st" : u == 2 ? "nd" : u == 3 ? "rd" : "th";
    return Ascii(std::to_string(value) + suffix);
  }
  // Plain decimal, also for formats not handled above.
  return Ascii(std::to_string(value));
}

// Advances the counters as well as building the label, so it must be called once per paragraph, in
// document order. Paragraphs without a usable level return an empty string and count nothing.
std::u16string ListCounter::Next(const EffectivePara& para) {
  if (!para.numbering || para.numbering->num_id == 0) return {};
  const NumberingRef& ref = *para.numbering;
  const NumberingLevel* level = resolver_.Level(ref);
  if (!level) return {};
  const Numbering& numbering = resolver_.defs().numbering;
  // This lookup succeeds because Level() returns a level only for a num that exists.
  auto num = numbering.nums.find(ref.num_id);
  int abstract = num->second.abstract_id;
  // Counts belong to the abstract list, so two nums built on the same one continue each other's
  // numbering.
  auto& counters = counters_[abstract];
  // -1 means not counted since the last restart, which keeps a genuine 0 usable as a start value.
  if (counters.empty()) counters.assign(9, -1);
  // A num with start overrides restarts its levels the first time it is used.
  if (!started_nums_.count(ref.num_id)) {
    // If num 1 has reached 3 and num 2 restarts the same level, num 2's first paragraph clears the
    // count and takes the start from Level(), which already includes the override. Later
    // paragraphs of num 2 count on.
    started_nums_[ref.num_id] = abstract;
    for (const auto& [ilvl, start] : num->second.start_overrides)
      if (ilvl >= 0 && ilvl < 9) counters[static_cast<std::size_t>(ilvl)] = -1;
  }
  int lvl = std::clamp(ref.level, 0, 8);
  auto& c = counters[static_cast<std::size_t>(lvl)];
  c = c < 0 ? level->start : c + 1;
  // Counting a level restarts the deeper ones: after 1.1 and 1.2, a new 2 is followed by 2.1.
  for (int k = lvl + 1; k < 9; ++k) counters[static_cast<std::size_t>(k)] = -1;

  // Bullets return only after the counters have moved, and their text is not searched for
  // placeholders.
  if (level->num_fmt == "bullet") return Utf8ToUtf16(level->lvl_text);
  std::u16string out;
  const std::string& text = level->lvl_text;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // %1 to %9 name levels 0 to 8; a percent sign followed by anything else is copied as it
    // stands.
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      int k = text[i + 1] - '1';
      const NumberingLevel* lk = resolver_.Level({ref.num_id, k});
      int value = counters[static_cast<std::size_t>(k)];
      // A level not counted yet shows its start value, but its counter stays at -1, so its first
      // own paragraph still gets that start.
      if (value < 0) value = lk ? lk->start : 1;
      std::string fmt = lk ? lk->num_fmt : "decimal";
      // Legal numbering shows the other levels in decimal too, so a chapter IV gives "4.2" and not
      // "IV.2".
      if (level->is_legal && fmt != "none") fmt = "decimal";
      out += FormatNumber(value, fmt);
      // Steps onto the digit; the loop's own increment then passes it.
      ++i;
      continue;
    }
    // Copy one UTF-8 sequence.
    std::size_t len = 1;
    auto c0 = static_cast<unsigned char>(text[i]);
    if (c0 >= 0xF0) len = 4;
    else if (c0 >= 0xE0) len = 3;
    else if (c0 >= 0xC0) len = 2;
    // The lead byte gives the length, so a multi-byte character is converted whole and not split
    // into invalid pieces.
    out += Utf8ToUtf16(text.substr(i, len));
    i += len - 1;
  }
  return out;
}

}  // namespace engine::model
