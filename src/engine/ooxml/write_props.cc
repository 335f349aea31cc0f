/*
 * Writes the model's properties of runs, paragraphs, sections, tables, rows and cells as
 * WordprocessingML property elements. Run and paragraph properties go straight to the XmlWriter,
 * so there the order of the statements is the order of the output and has to follow the schema.
 * The other four kinds collect their children in OrderedChildren, where generated ones meet those
 * kept as raw XML. The function that writes the current properties also writes the old ones inside
 * a tracked change. Each mark and each change takes an id from the shared RevisionIds, so the
 * order of the calls decides the numbering.
 */
#include "engine/ooxml/write_props.h"

#include <charconv>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <set>
#include <vector>

#include "engine/ooxml/enum_names.h"

namespace engine::ooxml {

using namespace engine::model;

namespace {

// Three states: unset writes nothing and leaves the value to the style, true writes the bare
// element, and false writes it with w:val 0, which switches off what a style switched on.
void OnOff(XmlWriter& w, std::string_view name, const std::optional<bool>& v) {
  if (!v) return;
  if (*v)
    w.Empty(name);
  else
    w.Val(name, "0");
}

void ColorAttrs(XmlWriter& w, std::string_view attr, const Color& c) {
  w.Attr(attr, ColorValue(c));
  if (!c.theme_color.empty()) w.Attr("w:themeColor", c.theme_color);
}

void Border(XmlWriter& w, std::string_view name, const std::optional<BorderLine>& b) {
  if (!b) return;
  w.Open(name).Attr("w:val", b->style).Attr("w:sz", b->size).Attr("w:space", b->space);
  ColorAttrs(w, "w:color", b->color);
  w.Close(name);
}

// w:pBdr, w:tblBorders or w:tcBorders: the sides stated, in the order given.
void BorderElement(XmlWriter& w, std::string_view name,
                   std::initializer_list<std::pair<const char*, const std::optional<BorderLine>*>> sides) {
  w.Open(name);
  // A side that is not set writes nothing, and so stays open to what the style says.
  for (const auto& [side, line] : sides) Border(w, side, *line);
  w.Close(name);
}

void ShadingElement(XmlWriter& w, const Shading& s) {
  w.Open("w:shd").Attr("w:val", s.val);
  ColorAttrs(w, "w:color", s.color);
  ColorAttrs(w, "w:fill", s.fill);
  w.Close("w:shd");
}

bool EmptyProps(const CharProps& p) {
  // Compared with a default-constructed value, so a property counts as soon as the equality of
  // CharProps takes it in.
  static const CharProps kEmpty;
  return p == kEmpty;
}

// Gives one child as text of its own, ready to be filed under its name in OrderedChildren. `fn`
// runs at once, so an id it takes is taken at the time of the call and not when the children are
// written.
std::string Generated(const std::function<void(XmlWriter&)>& fn) {
  std::string s;
  XmlWriter w(s);
  fn(w);
  return s;
}

// The order of the children of w:sectPr. Header and footer references come first and the tracked
// change last.
const std::vector<std::string_view>& SectSequence() {
  static const std::vector<std::string_view> k = {
      "w:headerReference", "w:footerReference", "w:footnotePr", "w:endnotePr", "w:type", "w:pgSz", "w:pgMar",
      "w:paperSrc", "w:pgBorders", "w:lnNumType", "w:pgNumType", "w:cols", "w:formProt", "w:vAlign",
      "w:noEndnote", "w:titlePg", "w:textDirection", "w:bidi", "w:rtlGutter", "w:docGrid", "w:printerSettings",
      "w:sectPrChange"};
  return k;
}

// The order of the children of w:tblPr, used for the current properties and again for the old ones
// inside w:tblPrChange.
const std::vector<std::string_view>& TblSequence() {
  static const std::vector<std::string_view> k = {
      "w:tblStyle", "w:tblpPr", "w:tblOverlap", "w:bidiVisual", "w:tblStyleRowBandSize", "w:tblStyleColBandSize",
      "w:tblW", "w:jc", "w:tblCellSpacing", "w:tblInd", "w:tblBorders", "w:shd", "w:tblLayout", "w:tblCellMar",
      "w:tblLook", "w:tblCaption", "w:tblDescription", "w:tblPrChange"};
  return k;
}

// The schema lets a row's own properties stand in any order. What it fixes is the end: w:ins,
// w:del, then w:trPrChange.
const std::vector<std::string_view>& TrSequence() {
  static const std::vector<std::string_view> k = {
      "w:cnfStyle", "w:divId", "w:gridBefore", "w:gridAfter", "w:wBefore", "w:wAfter", "w:cantSplit",
      "w:trHeight", "w:tblHeader", "w:tblCellSpacing", "w:jc", "w:hidden", "w:ins", "w:del", "w:trPrChange"};
  return k;
}

// The order of the children of w:tcPr, also used inside w:tcPrChange.
const std::vector<std::string_view>& TcSequence() {
  static const std::vector<std::string_view> k = {
      "w:cnfStyle", "w:tcW", "w:gridSpan", "w:hMerge", "w:vMerge", "w:tcBorders", "w:shd", "w:noWrap",
      "w:tcMar", "w:textDirection", "w:tcFitText", "w:vAlign", "w:hideMark", "w:headers", "w:cellIns",
      "w:cellDel", "w:cellMerge", "w:tcPrChange"};
  return k;
}

// The section's own children, without header and footer references and without the change.
void SectionChildren(OrderedChildren& kids, const SectionProps& s, RawChildren& raw) {
  kids.Add("w:type", Generated([&](XmlWriter& w) { w.Val("w:type", NameOf(kSectionBreakNames, s.type)); }));
  kids.Add("w:pgSz", Generated([&](XmlWriter& w) {
             w.Open("w:pgSz").Attr("w:w", s.page_width).Attr("w:h", s.page_height);
             // Portrait is the default and is not stated. Width and height are written as the
             // model has them and are not swapped for landscape.
             if (s.landscape) w.Attr("w:orient", "landscape");
             w.Close("w:pgSz");
           }));
  kids.Add("w:pgMar", Generated([&](XmlWriter& w) {
             w.Open("w:pgMar")
                 .Attr("w:top", s.margin_top)
                 .Attr("w:right", s.margin_right)
                 .Attr("w:bottom", s.margin_bottom)
                 .Attr("w:left", s.margin_left)
                 .Attr("w:header", s.margin_header)
                 .Attr("w:footer", s.margin_footer)
                 .Attr("w:gutter", s.margin_gutter)
                 .Close("w:pgMar");
           }));
  kids.Add("w:cols", Generated([&](XmlWriter& w) {
             w.Open("w:cols").Attr("w:space", s.column_space);
             // A missing w:num means one column, so it is needed for more than one or when widths
             // are listed.
             if (s.columns > 1 || !s.column_widths.empty()) w.Attr("w:num", s.columns);
             if (!s.column_widths.empty()) {
               // Column widths count only when w:equalWidth is off. The attribute must be written
               // before the first w:col is opened, since after that the start tag of w:cols is
               // finished.
               w.Attr("w:equalWidth", "0");
               for (Twips cw : s.column_widths) w.Open("w:col").Attr("w:w", cw).Close("w:col");
             }
             w.Close("w:cols");
           }));
  if (s.title_page) kids.Add("w:titlePg", "<w:titlePg/>");
  // The references and the change are listed although nothing above writes them: their
  // relationship and revision ids belong to the source, and WriteSectionProps adds its own.
  static const std::set<std::string_view> kModelled = {"w:headerReference", "w:footerReference", "w:type",
                                                       "w:pgSz",            "w:pgMar",           "w:cols",
                                                       "w:titlePg",         "w:sectPrChange"};
  if (!s.raw_xml.empty()) kids.AddKept(raw.Of(s.raw_xml), kModelled);
}

// w:tblBorders or w:tcBorders: as read when it was, else from the borders stated.
void AddTableBorders(OrderedChildren& kids, const char* name, const TableBorders& b, const std::string& as_read,
                     RawChildren& raw) {
  // The text as read wins over `b`. Code that changes the borders in the model must also clear
  // that text, or the change is not written.
  if (!as_read.empty()) {
    kids.Add(name, raw.Note(as_read));
    return;
  }
  if (b.Empty()) return;
  kids.Add(name, Generated([&](XmlWriter& w) {
             BorderElement(w, name, {{"w:top", &b.top}, {"w:left", &b.left}, {"w:bottom", &b.bottom},
                                     {"w:right", &b.right}, {"w:insideH", &b.inside_h}, {"w:insideV", &b.inside_v}});
           }));
}

// w:tblCellMar or w:tcMar: the sides stated, in twips.
void AddCellMargins(OrderedChildren& kids, const char* name, const CellMargins& m) {
  if (m.Empty()) return;
  kids.Add(name, Generated([&m, name](XmlWriter& w) {
             w.Open(name);
             // `v` points at an optional: *v asks whether the side is stated and **v is its value,
             // so a margin of 0 is written and an unset one is not. The pairs stand in schema
             // order.
             for (const auto& [side, v] : {std::pair{"w:top", &m.top}, std::pair{"w:left", &m.left},
                                           std::pair{"w:bottom", &m.bottom}, std::pair{"w:right", &m.right}})
               if (*v) w.Open(side).Attr("w:w", **v).Attr("w:type", "dxa").Close(side);
             w.Close(name);
           }));
}

void TableChildren(OrderedChildren& kids, const TableProps& t, RawChildren& raw) {
  if (t.style) kids.Add("w:tblStyle", Generated([&](XmlWriter& w) { w.Val("w:tblStyle", *t.style); }));
  // Left out only when there is neither a width nor a type other than "auto". A type without a
  // width is written with w:w 0, since both attributes are put out together.
  if (t.width || t.width_type != "auto")
    kids.Add("w:tblW", Generated([&](XmlWriter& w) {
               w.Open("w:tblW").Attr("w:w", t.width.value_or(0)).Attr("w:type", t.width_type).Close("w:tblW");
             }));
  if (t.jc) kids.Add("w:jc", Generated([&](XmlWriter& w) { w.Val("w:jc", JustificationName(*t.jc)); }));
  if (t.indent)
    kids.Add("w:tblInd", Generated([&](XmlWriter& w) {
               w.Open("w:tblInd").Attr("w:w", *t.indent).Attr("w:type", "dxa").Close("w:tblInd");
             }));
  AddTableBorders(kids, "w:tblBorders", t.borders, t.borders_xml, raw);
  AddCellMargins(kids, "w:tblCellMar", t.cell_margins);
  // w:tblPrChange is listed so that a change as read is not copied next to the one AddChange
  // builds from the model.
  static const std::set<std::string_view> kModelled = {"w:tblStyle",   "w:tblW",       "w:jc",
                                                       "w:tblInd",     "w:tblBorders", "w:tblCellMar",
                                                       "w:tblPrChange"};
  if (!t.raw_xml.empty()) kids.AddKept(raw.Of(t.raw_xml), kModelled);
}

void RowChildren(OrderedChildren& kids, const RowProps& r, RawChildren& raw) {
  // 0 is what a missing element means, so it is not stated.
  if (r.grid_before > 0) kids.Add("w:gridBefore", Generated([&](XmlWriter& w) { w.Val("w:gridBefore", r.grid_before); }));
  if (r.grid_after > 0) kids.Add("w:gridAfter", Generated([&](XmlWriter& w) { w.Val("w:gridAfter", r.grid_after); }));
  if (r.cant_split) kids.Add("w:cantSplit", "<w:cantSplit/>");
  if (r.height)
    kids.Add("w:trHeight", Generated([&](XmlWriter& w) {
               w.Open("w:trHeight").Attr("w:val", *r.height);
               // Without w:hRule the height follows the schema's default rule, so an empty rule is
               // left for the reader to fill in.
               if (!r.height_rule.empty()) w.Attr("w:hRule", r.height_rule);
               w.Close("w:trHeight");
             }));
  if (r.header) kids.Add("w:tblHeader", "<w:tblHeader/>");
  // w:ins and w:del are listed because WriteRowProps writes these marks itself, with new ids.
  static const std::set<std::string_view> kModelled = {"w:gridBefore", "w:gridAfter", "w:cantSplit", "w:trHeight",
                                                       "w:tblHeader",  "w:ins",       "w:del",       "w:trPrChange"};
  if (!r.raw_xml.empty()) kids.AddKept(raw.Of(r.raw_xml), kModelled);
}

void CellChildren(OrderedChildren& kids, const CellProps& c, RawChildren& raw) {
  if (c.width || c.width_type != "auto")
    kids.Add("w:tcW", Generated([&](XmlWriter& w) {
               w.Open("w:tcW").Attr("w:w", c.width.value_or(0)).Attr("w:type", c.width_type).Close("w:tcW");
             }));
  // A span of 1 is the default, so w:gridSpan starts at 2.
  if (c.grid_span > 1) kids.Add("w:gridSpan", Generated([&](XmlWriter& w) { w.Val("w:gridSpan", c.grid_span); }));
  // The first cell of a vertical merge has to say "restart". On the cells below, w:vMerge without
  // a value means that they continue it.
  if (c.v_merge == VMerge::Restart) kids.Add("w:vMerge", "<w:vMerge w:val=\"restart\"/>");
  if (c.v_merge == VMerge::Continue) kids.Add("w:vMerge", "<w:vMerge/>");
  AddTableBorders(kids, "w:tcBorders", c.borders, c.borders_xml, raw);
  if (c.shading) kids.Add("w:shd", Generated([&](XmlWriter& w) { ShadingElement(w, *c.shading); }));
  AddCellMargins(kids, "w:tcMar", c.margins);
  if (!c.v_align.empty()) kids.Add("w:vAlign", Generated([&](XmlWriter& w) { w.Val("w:vAlign", c.v_align); }));
  static const std::set<std::string_view> kModelled = {"w:tcW",      "w:gridSpan", "w:vMerge",  "w:tcBorders",
                                                       "w:shd",      "w:tcMar",    "w:vAlign",  "w:cellIns",
                                                       "w:cellDel",  "w:cellMerge", "w:tcPrChange"};
  if (!c.raw_xml.empty()) kids.AddKept(raw.Of(c.raw_xml), kModelled);
}

std::string ChangeElement(std::string_view name, const PropertyChange& change, RevisionIds& ids, std::string_view inner_name,
                          const OrderedChildren& inner) {
  std::string s;
  XmlWriter w(s);
  w.Open(name);
  WriteMarkAttrs(w, change.mark, ids.Next());
  // The inner element is written even with no children: an empty one says that no such properties
  // were set before the change.
  w.Open(inner_name);
  inner.WriteTo(w);
  w.Close(inner_name);
  w.Close(name);
  return s;
}

// The change element (`change_name`, holding the old properties as `inner_name`) when the change has old
// properties of this kind; `children` writes them as it writes the new ones.
template <typename Props>
void AddChange(OrderedChildren& kids, std::string_view change_name, std::string_view inner_name,
               const std::vector<std::string_view>& sequence, void (*children)(OrderedChildren&, const Props&, RawChildren&),
               const std::shared_ptr<const Props>& old_props, const PropertyChange* change, RevisionIds& ids,
               RawChildren& raw) {
  // A change can hold old properties of another kind only. Then `old_props` is null and no element
  // is written.
  if (!change || !old_props) return;
  OrderedChildren old(sequence);
  // `children` treats the change element as modelled, so the old properties do not bring a change
  // of their own nested inside this one.
  children(old, *old_props, raw);
  kids.Add(change_name, ChangeElement(change_name, *change, ids, inner_name, old));
}

void WriteElement(XmlWriter& w, std::string_view name, const OrderedChildren& kids, bool when_empty) {
  // Callers pass true for w:sectPr, whose mere presence ends a section, and for w:tblPr, which the
  // schema requires in a table. w:trPr and w:tcPr are optional and vanish when they would be
  // empty.
  if (kids.Empty() && !when_empty) return;
  w.Open(name);
  kids.WriteTo(w);
  w.Close(name);
}

}  // namespace

namespace {

// `v` in at least `width` digits, zeros in front: what "%0*d" gives, without the format parsed
// for each of a document's revisions.
void AppendPadded(std::string& out, int v, int width) {
  // Holds the sign and the zeros together, so `width` must stay small; FormatDate asks for 4 and
  // 2.
  char buf[16];
  char* p = buf;
  if (v < 0) {
    *p++ = '-';
    // The sign counts towards the width, as it does in printf: -5 in width 4 leaves three places
    // for the digits and comes out as -005.
    --width;
  }
  char digits[12];
  // Widened before the sign is turned, because the lowest int has no positive counterpart of its
  // own type.
  const auto r = std::to_chars(digits, digits + sizeof digits, v < 0 ? -static_cast<long long>(v) : v);
  for (int n = static_cast<int>(r.ptr - digits); n < width; ++n) *p++ = '0';
  out.append(buf, p);
  out.append(digits, r.ptr);
}

}  // namespace

// Gives the date and time form of XML Schema. Numbers longer than their width are not cut, so a
// year above 9999 takes five digits.
std::string FormatDate(const DateTime& d) {
  std::string out;
  out.reserve(20 + (d.fraction.empty() ? 0 : 1 + d.fraction.size()) + d.zone.size());
  AppendPadded(out, d.year, 4);
  out += '-';
  AppendPadded(out, d.month, 2);
  out += '-';
  AppendPadded(out, d.day, 2);
  out += 'T';
  AppendPadded(out, d.hour, 2);
  out += ':';
  AppendPadded(out, d.minute, 2);
  out += ':';
  AppendPadded(out, d.second, 2);
  // The fraction is held as text without its point, which keeps leading zeros and the number of
  // digits: "050" is written as .050.
  if (!d.fraction.empty()) {
    out += '.';
    out += d.fraction;
  }
  // The zone is appended as held. When it is empty the time is written without any offset.
  return out + d.zone;
}

// Writes attributes only, so it must follow the Open of the element directly, before any child. A
// mark without a date leaves w:date out, as the schema allows.
void WriteMarkAttrs(XmlWriter& w, const RevisionMark& mark, int id) {
  w.Attr("w:id", id).Attr("w:author", mark.author);
  if (mark.date) w.Attr("w:date", FormatDate(*mark.date));
}

void WriteMarkElement(XmlWriter& w, std::string_view name, const RevisionMark& mark, RevisionIds& ids) {
  w.Open(name);
  WriteMarkAttrs(w, mark, ids.Next());
  w.Close(name);
}

std::string_view JustificationName(Justification jc) { return NameOf(kJustificationNames, jc); }

std::string ColorValue(const Color& c) {
  // Tested first: an automatic color ignores whatever `rgb` holds.
  if (c.automatic) return "auto";
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Anything above the lowest 24 bits is cut off, so the result has exactly six digits.
  const auto rgb = static_cast<unsigned>(c.rgb & 0xFFFFFF);
  std::string out(6, '0');
  // Fills the text from its end: for 0x1A2B3C, k = 0 puts C at index 5 and k = 5 puts 1 at index
  // 0. Positions not needed by a small value come out as 0.
  for (int k = 0; k < 6; ++k) out[static_cast<std::size_t>(5 - k)] = kHex[(rgb >> (4 * k)) & 0xF];
  return out;
}

// Writes the children without the enclosing w:rPr, so that callers can place revision marks before
// them and a change after them. A new property has to be put at its place in the schema's order.
void WriteRunPropsBase(XmlWriter& w, const CharProps& p) {
  if (p.style) w.Val("w:rStyle", *p.style);
  const FontNames& f = p.fonts;
  // An empty w:rFonts would say nothing, so the element is opened only when at least one of the
  // eight names is set.
  if (f.ascii || f.h_ansi || f.east_asia || f.cs || f.ascii_theme || f.h_ansi_theme || f.east_asia_theme || f.cs_theme) {
    w.Open("w:rFonts");
    if (f.ascii) w.Attr("w:ascii", *f.ascii);
    if (f.h_ansi) w.Attr("w:hAnsi", *f.h_ansi);
    if (f.east_asia) w.Attr("w:eastAsia", *f.east_asia);
    if (f.cs) w.Attr("w:cs", *f.cs);
    if (f.ascii_theme) w.Attr("w:asciiTheme", *f.ascii_theme);
    if (f.h_ansi_theme) w.Attr("w:hAnsiTheme", *f.h_ansi_theme);
    if (f.east_asia_theme) w.Attr("w:eastAsiaTheme", *f.east_asia_theme);
    // The schema spells this one with a small t, unlike the other three theme attributes.
    if (f.cs_theme) w.Attr("w:cstheme", *f.cs_theme);
    w.Close("w:rFonts");
  }
  OnOff(w, "w:b", p.bold);
  OnOff(w, "w:bCs", p.bold_cs);
  OnOff(w, "w:i", p.italic);
  OnOff(w, "w:iCs", p.italic_cs);
  OnOff(w, "w:caps", p.caps);
  OnOff(w, "w:smallCaps", p.small_caps);
  OnOff(w, "w:strike", p.strike);
  OnOff(w, "w:dstrike", p.dstrike);
  OnOff(w, "w:vanish", p.vanish);
  if (p.color) {
    w.Open("w:color");
    ColorAttrs(w, "w:val", *p.color);
    w.Close("w:color");
  }
  if (p.spacing) w.Val("w:spacing", *p.spacing);
  if (p.kern) w.Val("w:kern", *p.kern);
  if (p.position) w.Val("w:position", *p.position);
  if (p.size) w.Val("w:sz", *p.size);
  if (p.size_cs) w.Val("w:szCs", *p.size_cs);
  if (p.highlight) w.Val("w:highlight", *p.highlight);
  // A color can be stated without a line style; w:u then carries the color alone and leaves the
  // style to be inherited.
  if (p.underline || p.underline_color) {
    w.Open("w:u");
    if (p.underline) w.Attr("w:val", NameOf(kUnderlineNames, *p.underline));
    if (p.underline_color) {
      w.Attr("w:color", ColorValue(*p.underline_color));
      if (!p.underline_color->theme_color.empty()) w.Attr("w:themeColor", p.underline_color->theme_color);
    }
    w.Close("w:u");
  }
  // The model holds only a fill for runs. The pattern "clear" with color "auto" lets that fill
  // show without any pattern on top.
  if (p.shading_fill) w.Open("w:shd").Attr("w:val", "clear").Attr("w:color", "auto").Attr("w:fill", *p.shading_fill).Close("w:shd");
  if (p.vert_align) {
    // "baseline" is written out when set, because it can undo a raised or lowered position that
    // comes from a style.
    w.Val("w:vertAlign", *p.vert_align == VertAlign::Superscript ? "superscript"
                         : *p.vert_align == VertAlign::Subscript ? "subscript"
                                                                  : "baseline");
  }
  if (p.lang) w.Val("w:lang", *p.lang);
}

void WriteRunProps(XmlWriter& w, const CharProps& p, const PropertyChange* change, RevisionIds& ids) {
  // A run carries its insertion and deletion outside w:rPr, so both marks are null here.
  WriteMarkRunProps(w, p, nullptr, nullptr, change, ids);
}

void WriteMarkRunProps(XmlWriter& w, const CharProps& p, const RevisionMark* ins, const RevisionMark* del,
                       const PropertyChange* change, RevisionIds& ids) {
  // The change may concern other kinds of properties; only old run properties call for
  // w:rPrChange.
  bool has_change = change && change->old_char;
  // With no marks, no change and no properties the element is left out, and no id is used up.
  if (!ins && !del && !has_change && EmptyProps(p)) return;
  w.Open("w:rPr");
  // In the schema's order: w:ins, w:del, w:moveFrom, w:moveTo.
  if (ins && !ins->move) WriteMarkElement(w, "w:ins", *ins, ids);
  if (del && !del->move) WriteMarkElement(w, "w:del", *del, ids);
  if (del && del->move) WriteMarkElement(w, "w:moveFrom", *del, ids);
  if (ins && ins->move) WriteMarkElement(w, "w:moveTo", *ins, ids);
  WriteRunPropsBase(w, p);
  if (has_change) {
    w.Open("w:rPrChange");
    WriteMarkAttrs(w, change->mark, ids.Next());
    // Written even when the old properties were empty, which tells a reader that rejecting the
    // change leaves no direct formatting.
    w.Open("w:rPr");
    WriteRunPropsBase(w, *change->old_char);
    w.Close("w:rPr");
    w.Close("w:rPrChange");
  }
  w.Close("w:rPr");
}

// Writes the children without the enclosing w:pPr. `ids` is a pointer because some callers, such
// as the style writer, have no marks to number; an inserted-numbering mark is written only when
// both it and `ids` are given.
void WriteParaPropsBase(XmlWriter& w, const ParaProps& p, const RevisionMark* numbering_ins, RevisionIds* ids) {
  if (p.style) w.Val("w:pStyle", *p.style);
  OnOff(w, "w:keepNext", p.keep_next);
  OnOff(w, "w:keepLines", p.keep_lines);
  OnOff(w, "w:pageBreakBefore", p.page_break_before);
  OnOff(w, "w:widowControl", p.widow_control);
  // The mark alone is enough to open w:numPr, which then holds no level or instance.
  if (p.numbering || (numbering_ins && ids)) {
    w.Open("w:numPr");
    if (p.numbering) {
      w.Val("w:ilvl", p.numbering->level);
      w.Val("w:numId", p.numbering->num_id);
    }
    if (numbering_ins && ids) WriteMarkElement(w, "w:ins", *numbering_ins, *ids);
    w.Close("w:numPr");
  }
  const ParaBorders& b = p.borders;
  if (b.top || b.left || b.bottom || b.right || b.between || b.bar)
    BorderElement(w, "w:pBdr", {{"w:top", &b.top}, {"w:left", &b.left}, {"w:bottom", &b.bottom}, {"w:right", &b.right},
                                {"w:between", &b.between}, {"w:bar", &b.bar}});
  if (p.shading) ShadingElement(w, *p.shading);
  if (!p.tabs.empty()) {
    w.Open("w:tabs");
    for (const TabStop& t : p.tabs) {
      w.Open("w:tab").Attr("w:val", NameOf(kTabAlignNames, t.align));
      // No leader is the default and is not stated.
      if (t.leader != TabLeader::None) w.Attr("w:leader", NameOf(kTabLeaderNames, t.leader));
      w.Attr("w:pos", t.pos).Close("w:tab");
    }
    w.Close("w:tabs");
  }
  OnOff(w, "w:suppressAutoHyphens", p.suppress_auto_hyphens);
  OnOff(w, "w:bidi", p.bidi);
  const Spacing& s = p.spacing;
  if (s.before || s.after || s.before_auto || s.after_auto || s.line || s.line_rule) {
    w.Open("w:spacing");
    if (s.before) w.Attr("w:before", *s.before);
    // Written as 0 when set to false, because a style may have switched the automatic spacing on.
    if (s.before_auto) w.Attr("w:beforeAutospacing", *s.before_auto ? "1" : "0");
    if (s.after) w.Attr("w:after", *s.after);
    if (s.after_auto) w.Attr("w:afterAutospacing", *s.after_auto ? "1" : "0");
    if (s.line) w.Attr("w:line", *s.line);
    if (s.line_rule) w.Attr("w:lineRule", NameOf(kLineRuleNames, *s.line_rule));
    w.Close("w:spacing");
  }
  const Indent& ind = p.ind;
  if (ind.left || ind.right || ind.first_line || ind.hanging) {
    w.Open("w:ind");
    if (ind.left) w.Attr("w:left", *ind.left);
    if (ind.right) w.Attr("w:right", *ind.right);
    // The two exclude each other, and w:hanging takes precedence in the standard. With hanging 360
    // and first_line 200, only w:hanging 360 is written.
    if (ind.hanging)
      w.Attr("w:hanging", *ind.hanging);
    else if (ind.first_line)
      w.Attr("w:firstLine", *ind.first_line);
    w.Close("w:ind");
  }
  OnOff(w, "w:contextualSpacing", p.contextual_spacing);
  if (p.jc) w.Val("w:jc", JustificationName(*p.jc));
  if (p.outline_level) w.Val("w:outlineLvl", *p.outline_level);
}

void WriteParaPropsElement(XmlWriter& w, const ParaProps& p) {
  ParaProps bare = p;
  // WriteParaPropsBase does not write the section. Left in the comparison, a paragraph that has
  // nothing else would get an empty w:pPr.
  bare.section.reset();
  static const ParaProps kEmpty;
  if (bare == kEmpty) return;
  w.Open("w:pPr");
  WriteParaPropsBase(w, p);
  w.Close("w:pPr");
}

void WriteSectionProps(XmlWriter& w, const SectionProps& s, const PartRelId& rel_id, RawChildren& raw,
                       const PropertyChange* change, RevisionIds& ids) {
  OrderedChildren kids(SectSequence());
  // Without a resolver no references are written, and the section's other properties still are.
  if (rel_id) {
    auto refs = [&](std::string_view name, const std::vector<HeaderFooterRef>& list) {
      for (const HeaderFooterRef& r : list) {
        std::string id = rel_id(r.part);
        // An empty id means there is no relationship for the part, and a reference without one
        // would make the package unreadable.
        if (id.empty()) continue;
        kids.Add(name, Generated([&](XmlWriter& x) {
                   // A reference must state its type, so one whose kind is empty counts as the
                   // default header or footer.
                   x.Open(name).Attr("w:type", r.kind.empty() ? std::string("default") : r.kind).Attr("r:id", id).Close(name);
                 }));
      }
    };
    refs("w:headerReference", s.headers);
    refs("w:footerReference", s.footers);
  }
  SectionChildren(kids, s, raw);
  // The old section goes through SectionChildren as well and so has no references, which the
  // schema does not allow inside w:sectPrChange.
  AddChange(kids, "w:sectPrChange", "w:sectPr", SectSequence(), SectionChildren, change ? change->old_section : nullptr,
            change, ids, raw);
  WriteElement(w, "w:sectPr", kids, /*when_empty=*/true);
}

void WriteTableProps(XmlWriter& w, const TableProps& t, RawChildren& raw, const PropertyChange* change, RevisionIds& ids) {
  OrderedChildren kids(TblSequence());
  TableChildren(kids, t, raw);
  // `change` may be null, so its old table is looked up only when there is one; AddChange then
  // returns without adding anything.
  AddChange(kids, "w:tblPrChange", "w:tblPr", TblSequence(), TableChildren, change ? change->old_table : nullptr, change,
            ids, raw);
  WriteElement(w, "w:tblPr", kids, /*when_empty=*/true);
}

void WriteRowProps(XmlWriter& w, const RowProps& r, RawChildren& raw, const RevisionMark* ins, const RevisionMark* del,
                   const PropertyChange* change, RevisionIds& ids) {
  OrderedChildren kids(TrSequence());
  RowChildren(kids, r, raw);
  // Ids are taken here in call order: insertion, deletion, then the property change. That matches
  // the order in which TrSequence places them.
  if (ins) kids.Add("w:ins", Generated([&](XmlWriter& x) { WriteMarkElement(x, "w:ins", *ins, ids); }));
  if (del) kids.Add("w:del", Generated([&](XmlWriter& x) { WriteMarkElement(x, "w:del", *del, ids); }));
  AddChange(kids, "w:trPrChange", "w:trPr", TrSequence(), RowChildren, change ? change->old_row : nullptr, change, ids,
            raw);
  WriteElement(w, "w:trPr", kids, /*when_empty=*/false);
}

void WriteCellProps(XmlWriter& w, const CellProps& c, RawChildren& raw, const PropertyChange* change, RevisionIds& ids) {
  OrderedChildren kids(TcSequence());
  CellChildren(kids, c, raw);
  // Added after the current properties, so ids used by this call go to the change alone.
  AddChange(kids, "w:tcPrChange", "w:tcPr", TcSequence(), CellChildren, change ? change->old_cell : nullptr, change, ids,
            raw);
  WriteElement(w, "w:tcPr", kids, /*when_empty=*/false);
}

}  // namespace engine::ooxml
