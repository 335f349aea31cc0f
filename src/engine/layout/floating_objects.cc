#include "engine/layout/floating_objects.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace engine::layout {
namespace {

constexpr double kEmuPerTwip = 635;
// Text goes beside a square-wrapped object only where at least this much width is left for it;
// a narrower side stays empty, and an object with no such side takes its height from the flow.
constexpr double kMinBeside = 1440;

bool Is(const pugi::xml_node& n, const char* name) { return std::strcmp(n.name(), name) == 0; }

// The first element at or under `root`, in document order, for which `match` holds.
template <typename Match>
pugi::xml_node FindFirst(const pugi::xml_node& root, Match match) {
  std::vector<pugi::xml_node> stack{root};
  while (!stack.empty()) {
    pugi::xml_node n = stack.back();
    stack.pop_back();
    if (match(n)) return n;
    for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling())
      if (c.type() == pugi::node_element) stack.push_back(c);
  }
  return {};
}

// The first element named `name` at or under `root`, in document order.
pugi::xml_node Find(const pugi::xml_node& root, const char* name) {
  return FindFirst(root, [&](const pugi::xml_node& n) { return Is(n, name); });
}

// An object of the size its drawing states.
Floating OfSize(const model::ObjectData& o) {
  Floating f;
  f.width = static_cast<double>(o.width_emu) / kEmuPerTwip;
  f.height = static_cast<double>(o.height_emu) / kEmuPerTwip;
  return f;
}

// wrapText (DrawingML) or side (VML): the sides of the object text may use.
WrapSide SideFromName(const std::string& side) {
  return side == "left" ? WrapSide::Left : side == "right" ? WrapSide::Right
                                         : side == "largest" ? WrapSide::Largest : WrapSide::Both;
}

double EmuAttr(const pugi::xml_node& n, const char* attr) {
  return std::strtod(n.attribute(attr).value(), nullptr) / kEmuPerTwip;
}

RelativeTo FromName(const std::string& v) {
  if (v == "column") return RelativeTo::Column;
  if (v == "margin" || v == "leftMargin" || v == "rightMargin" || v == "topMargin" || v == "bottomMargin" ||
      v == "insideMargin" || v == "outsideMargin")
    return RelativeTo::Margin;
  if (v == "page") return RelativeTo::Page;
  if (v == "paragraph") return RelativeTo::Paragraph;
  if (v == "line") return RelativeTo::Line;
  if (v == "character") return RelativeTo::Character;
  return RelativeTo::Other;
}

// A share of a reference: "45500" (thousandths of a percent) or "45.5%".
double Percent(const char* v) {
  char* end = nullptr;
  const double x = std::strtod(v, &end);
  return end && *end == '%' ? x / 100 : x / 100000;
}

// wp:positionH or wp:positionV: directly under the anchor, or once in each branch of an
// mc:AlternateContent (a percentage offset in one, an absolute one in the other).
Placement ReadPlacement(const pugi::xml_node& anchor, const char* name, const char* pct_name) {
  Placement p;
  bool first = true;
  std::vector<pugi::xml_node> stack{anchor};
  while (!stack.empty()) {
    pugi::xml_node n = stack.back();
    stack.pop_back();
    if (Is(n, name)) {
      if (first) p.from = FromName(n.attribute("relativeFrom").value());
      first = false;
      if (pugi::xml_node o = n.child("wp:posOffset")) p.offset = std::strtod(o.text().get(), nullptr) / kEmuPerTwip;
      if (pugi::xml_node a = n.child("wp:align")) p.align = a.text().get();
      if (pugi::xml_node q = n.child(pct_name)) p.percent = Percent(q.text().get());
      continue;
    }
    if (n != anchor && !Is(n, "mc:AlternateContent") && !Is(n, "mc:Choice") && !Is(n, "mc:Fallback")) continue;
    for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling())
      if (c.type() == pugi::node_element) stack.push_back(c);
  }
  return p;
}

Floating FromAnchor(const pugi::xml_node& anchor, const model::ObjectData& o) {
  Floating f = OfSize(o);
  if (pugi::xml_node e = anchor.child("wp:extent")) {
    f.width = EmuAttr(e, "cx");
    f.height = EmuAttr(e, "cy");
  }
  f.behind = anchor.attribute("behindDoc").as_bool();
  f.dist_top = EmuAttr(anchor, "distT");
  f.dist_bottom = EmuAttr(anchor, "distB");
  f.dist_left = EmuAttr(anchor, "distL");
  f.dist_right = EmuAttr(anchor, "distR");
  for (pugi::xml_node c = anchor.first_child(); c; c = c.next_sibling()) {
    if (Is(c, "wp:wrapNone")) f.wrap = Wrap::None;
    else if (Is(c, "wp:wrapTopAndBottom")) f.wrap = Wrap::TopAndBottom;
    else if (Is(c, "wp:wrapSquare")) f.wrap = Wrap::Square;
    else if (Is(c, "wp:wrapTight")) f.wrap = Wrap::Tight;
    else if (Is(c, "wp:wrapThrough")) f.wrap = Wrap::Through;
    else continue;
    f.side = SideFromName(c.attribute("wrapText").value());
    if (f.wrap == Wrap::TopAndBottom || f.wrap == Wrap::None) {
      // The distances a top-and-bottom wrap keeps may stand on the wrap element itself.
      if (c.attribute("distT")) f.dist_top = EmuAttr(c, "distT");
      if (c.attribute("distB")) f.dist_bottom = EmuAttr(c, "distB");
    }
    break;
  }
  f.horizontal = ReadPlacement(anchor, "wp:positionH", "wp14:pctPosHOffset");
  f.vertical = ReadPlacement(anchor, "wp:positionV", "wp14:pctPosVOffset");
  return f;
}

// The value of `key` in a VML style ("key:value;..."); "" when it is not there.
std::string VmlValue(const std::string& style, const char* key) {
  const std::string k = std::string(key) + ":";
  std::size_t at = style.find(k);
  while (at != std::string::npos && at > 0 && style[at - 1] != ';' && style[at - 1] != ' ') at = style.find(k, at + 1);
  if (at == std::string::npos) return {};
  at += k.size();
  return style.substr(at, style.find(';', at) - at);
}

// A length in a VML style ("12pt", "1.5in", "2cm", "30mm", "20px"); twips.
double VmlTwips(const std::string& style, const char* key) {
  const std::string v = VmlValue(style, key);
  char* end = nullptr;
  const double x = std::strtod(v.c_str(), &end);
  const std::string_view unit(end);
  if (unit == "in") return x * 1440;
  if (unit == "cm") return x * 1440 / 2.54;
  if (unit == "mm") return x * 144 / 2.54;
  if (unit == "px") return x * 15;
  if (unit == "pt") return x * 20;
  return x * 15;  // pixels, and bare numbers
}

std::optional<Floating> FromVml(const pugi::xml_node& root, const model::ObjectData& o) {
  // The first shape positioned absolutely.
  const pugi::xml_node n = FindFirst(root, [](const pugi::xml_node& e) {
    return std::strncmp(e.name(), "v:", 2) == 0 && std::strstr(e.attribute("style").value(), "position:absolute");
  });
  if (!n) return std::nullopt;
  const std::string style = n.attribute("style").value();
  Floating f = OfSize(o);
  f.behind = std::strtol(VmlValue(style, "z-index").c_str(), nullptr, 10) < 0;
  f.dist_top = VmlTwips(style, "mso-wrap-distance-top");
  f.dist_bottom = VmlTwips(style, "mso-wrap-distance-bottom");
  f.dist_left = VmlTwips(style, "mso-wrap-distance-left");
  f.dist_right = VmlTwips(style, "mso-wrap-distance-right");
  auto relative = [](const std::string& v, RelativeTo text) {
    if (v.empty() || v == "text") return text;
    if (v == "char") return RelativeTo::Character;
    return FromName(v);
  };
  f.horizontal.from = relative(VmlValue(style, "mso-position-horizontal-relative"), RelativeTo::Column);
  f.vertical.from = relative(VmlValue(style, "mso-position-vertical-relative"), RelativeTo::Paragraph);
  f.horizontal.offset = VmlTwips(style, "margin-left") + VmlTwips(style, "left");
  f.vertical.offset = VmlTwips(style, "margin-top") + VmlTwips(style, "top");
  if (std::string a = VmlValue(style, "mso-position-horizontal"); !a.empty() && a != "absolute") f.horizontal.align = a;
  if (std::string a = VmlValue(style, "mso-position-vertical"); !a.empty() && a != "absolute") f.vertical.align = a;
  if (pugi::xml_node w = Find(n, "w10:wrap")) {
    const std::string type = w.attribute("type").value();
    f.wrap = type == "topAndBottom" ? Wrap::TopAndBottom
             : type == "square"     ? Wrap::Square
             : type == "tight"      ? Wrap::Tight
             : type == "through"    ? Wrap::Through
                                    : Wrap::None;
    f.side = SideFromName(w.attribute("side").value());
  }
  return f;
}

}  // namespace

std::optional<Floating> ParseFloating(const model::ObjectData& o) {
  // Cheap answers first: most objects are inline pictures.
  if (o.xml.find("<wp:anchor") == std::string::npos && o.xml.find("position:absolute") == std::string::npos)
    return std::nullopt;
  pugi::xml_document d;
  if (!d.load_buffer(o.xml.data(), o.xml.size())) {
    // Unreadable, but positioned: it stays out of the line and takes no room.
    if (o.xml.find("<wp:inline") != std::string::npos) return std::nullopt;
    return OfSize(o);
  }
  // The DrawingML form comes first (an mc:Choice before its VML fallback).
  const pugi::xml_node drawing =
      FindFirst(d.document_element(), [](const pugi::xml_node& n) { return Is(n, "wp:inline") || Is(n, "wp:anchor"); });
  if (drawing) return Is(drawing, "wp:anchor") ? std::optional<Floating>(FromAnchor(drawing, o)) : std::nullopt;
  return FromVml(d.document_element(), o);
}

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
  if (p.align == "center") x = ref_x + (ref_w - f.width) / 2;
  else if (p.align == "right" || p.align == "outside") x = ref_x + ref_w - f.width;
  else if (p.align.empty() && p.percent) x = ref_x + *p.percent * ref_w;
  else if (p.align.empty() && p.offset) x = ref_x + *p.offset;
  return x - frame.column_x;
}

bool PositionedOnPage(const Floating& f) {
  return f.vertical.from == RelativeTo::Page || f.vertical.from == RelativeTo::Margin;
}

namespace {

// No line of text stands beside the object: it is wrapped top and bottom, or the side(s) text
// may use are too narrow.
bool TakesWholeWidth(const Floating& f, const ColumnFrame& frame) {
  if (f.wrap == Wrap::TopAndBottom) return true;
  const double left = LeftInColumn(f, frame);
  const double room_left = left - f.dist_left;
  const double room_right = frame.column_width - (left + f.width + f.dist_right);
  double room = std::max(room_left, room_right);
  if (f.side == WrapSide::Left) room = room_left;
  if (f.side == WrapSide::Right) room = room_right;
  return room < kMinBeside;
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
  a.whole_width = TakesWholeWidth(f, frame);
  a.sides_open = f.wrap != Wrap::TopAndBottom;
  return a;
}

std::optional<PageArea> AreaOnPage(const Floating& f, const ColumnFrame& frame) {
  if (f.behind || f.wrap == Wrap::None || !PositionedOnPage(f)) return std::nullopt;
  return AreaAt(f, frame, TopOnPage(f, frame, 0));
}

std::optional<Floating> ParseFloatingTable(const std::string& tbl_pr_xml, double width, double height) {
  if (tbl_pr_xml.find("tblpPr") == std::string::npos) return std::nullopt;
  pugi::xml_document d;
  if (!d.load_buffer(tbl_pr_xml.data(), tbl_pr_xml.size())) return std::nullopt;
  const pugi::xml_node n = Find(d.document_element(), "w:tblpPr");
  if (!n) return std::nullopt;
  auto twips = [&](const char* name) { return std::strtod(n.attribute(name).value(), nullptr); };
  // Anchors: "text" is the column (across) and the paragraph (down); a missing vertical anchor
  // is the margin, a missing horizontal one the column.
  auto anchor = [](const std::string& v, RelativeTo text, RelativeTo missing) {
    if (v.empty()) return missing;
    return v == "text" ? text : FromName(v);
  };
  Floating f;
  f.width = width;
  f.height = height;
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
  if (y_spec != "inline") f.vertical.align = y_spec;
  return f;
}

}  // namespace engine::layout
