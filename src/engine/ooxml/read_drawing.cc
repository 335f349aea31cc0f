/*
 * Turns a picture, shape or embedded object element into an ObjectData holding its size, the parts
 * it names, its text boxes, its placement and its own XML. Object drives the steps in a fixed
 * order: the extent comes first because ParseAnchor falls back on it, the parts come before
 * PictureRelationship because that accepts only ids among them, and the text boxes come before
 * FitToText, which reuses their stories. Placement is read from DrawingML, or from VML when there
 * is no DrawingML placement. Both give an Anchor measured in twips, while ObjectData keeps its
 * extent in EMU.
 */
#include "engine/ooxml/read_drawing.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/ooxml/read_document_impl.h"
#include "engine/ooxml/read_props.h"
#include "engine/ooxml/xml_walk.h"

namespace engine::ooxml {

using namespace engine::model;

namespace {

// An inch is 914400 EMU and 1440 twips, and 914400 / 1440 = 635.
constexpr double kEmuPerTwip = 635;

// The first element named `name` under `root`, in document order.
pugi::xml_node Find(const pugi::xml_node& root, const char* name) {
  // The search covers descendants only, so `root` itself is not returned even when its name
  // matches; no match gives a null node.
  return root.find_node([&](const pugi::xml_node& n) { return Is(n, name); });
}

// An object of the size its drawing states.
Anchor OfSize(std::int64_t width_emu, std::int64_t height_emu) {
  Anchor f;
  f.width = static_cast<double>(width_emu) / kEmuPerTwip;
  f.height = static_cast<double>(height_emu) / kEmuPerTwip;
  return f;
}

// wrapText (DrawingML) or side (VML): the sides of the object text may use.
WrapSide SideFromName(const std::string& side) {
  // Any other value, an absent attribute included, gives Both.
  return side == "left" ? WrapSide::Left : side == "right" ? WrapSide::Right
                                         : side == "largest" ? WrapSide::Largest : WrapSide::Both;
}

// Converts an EMU attribute to twips: 114300 gives 180. A missing attribute reads as an empty
// string and so gives 0.
double EmuAttr(const pugi::xml_node& n, const char* attr) {
  return std::strtod(n.attribute(attr).value(), nullptr) / kEmuPerTwip;
}

// A share of a reference: "45500" (thousandths of a percent) or "45.5%".
double Percent(const char* v) {
  // `end` stops at the first character after the number, which tells the two forms apart: "45500"
  // / 100000 and "45.5%" / 100 both give 0.455.
  char* end = nullptr;
  const double x = std::strtod(v, &end);
  return end && *end == '%' ? x / 100 : x / 100000;
}

// wp:positionH or wp:positionV: directly under the anchor, or once in each branch of an
// mc:AlternateContent (a percentage offset in one, an absolute one in the other). The first
// one read gives the reference.
void ReadPlacement(const pugi::xml_node& n, const char* name, const char* pct_name, Placement& p, bool& first) {
  // All branches are read into the same `p`, so their values add up: a Choice with a percentage of
  // 45500 and a Fallback with an offset of 914400 give percent 0.455 and offset 1440. Where two
  // branches state the same value, the later one wins.
  for (pugi::xml_node c : n.children()) {
    if (Is(c, name)) {
      if (first) p.from = ParseRelativeTo(c.attribute("relativeFrom").value());
      first = false;
      if (pugi::xml_node o = c.child("wp:posOffset")) p.offset = std::strtod(o.text().get(), nullptr) / kEmuPerTwip;
      if (pugi::xml_node a = c.child("wp:align")) p.align = a.text().get();
      if (pugi::xml_node q = c.child(pct_name)) p.percent = Percent(q.text().get());
    } else if (Is(c, "mc:AlternateContent") || Is(c, "mc:Choice") || Is(c, "mc:Fallback")) {
      // `first` is passed by reference, so a reference found inside one branch also counts for the
      // branches after it.
      ReadPlacement(c, name, pct_name, p, first);
    }
  }
}

// Starts the recursive walk; an anchor without the element keeps the defaults of Placement.
Placement ReadPlacement(const pugi::xml_node& anchor, const char* name, const char* pct_name) {
  Placement p;
  bool first = true;
  ReadPlacement(anchor, name, pct_name, p, first);
  return p;
}

Anchor FromAnchor(const pugi::xml_node& anchor, std::int64_t width_emu, std::int64_t height_emu) {
  Anchor f = OfSize(width_emu, height_emu);
  // The anchor's own extent replaces the one handed in, which may have come from another element.
  if (pugi::xml_node e = anchor.child("wp:extent")) {
    f.width = EmuAttr(e, "cx");
    f.height = EmuAttr(e, "cy");
  }
  f.behind = anchor.attribute("behindDoc").as_bool();
  f.dist_top = EmuAttr(anchor, "distT");
  f.dist_bottom = EmuAttr(anchor, "distB");
  f.dist_left = EmuAttr(anchor, "distL");
  f.dist_right = EmuAttr(anchor, "distR");
  static const std::pair<const char*, Wrap> kWraps[] = {{"wp:wrapNone", Wrap::None},
                                                        {"wp:wrapTopAndBottom", Wrap::TopAndBottom},
                                                        {"wp:wrapSquare", Wrap::Square},
                                                        {"wp:wrapTight", Wrap::Tight},
                                                        {"wp:wrapThrough", Wrap::Through}};
  // Takes the first wrap element among the anchor's direct children; without one, the wrap and
  // side keep the defaults of Anchor.
  const pugi::xml_node c = anchor.find_child([](const pugi::xml_node& k) {
    for (const auto& [name, wrap] : kWraps)
      if (Is(k, name)) return true;
    return false;
  });
  if (c) {
    for (const auto& [name, wrap] : kWraps)
      if (Is(c, name)) f.wrap = wrap;
    f.side = SideFromName(c.attribute("wrapText").value());
    if (f.wrap == Wrap::TopAndBottom || f.wrap == Wrap::None) {
      // The distances a top-and-bottom wrap keeps may stand on the wrap element itself.
      if (c.attribute("distT")) f.dist_top = EmuAttr(c, "distT");
      if (c.attribute("distB")) f.dist_bottom = EmuAttr(c, "distB");
    }
  }
  // The percentage elements are named differently for the two axes, hence the extra argument.
  f.horizontal = ReadPlacement(anchor, "wp:positionH", "wp14:pctPosHOffset");
  f.vertical = ReadPlacement(anchor, "wp:positionV", "wp14:pctPosVOffset");
  return f;
}

// The value of `key` in a VML style ("key:value;..."); "" when it is not there.
std::string VmlValue(const std::string& style, const char* key) {
  const std::string k = std::string(key) + ":";
  // The key counts only at the start of a declaration. Looking for "left" in
  // "margin-left:5pt;left:10pt" passes over the first match, which follows a hyphen, and returns
  // "10pt".
  std::size_t at = style.find(k);
  while (at != std::string::npos && at > 0 && style[at - 1] != ';' && style[at - 1] != ' ') at = style.find(k, at + 1);
  if (at == std::string::npos) return {};
  at += k.size();
  // For the last declaration find gives npos, and the length is then large enough for substr to
  // run to the end of the style.
  return style.substr(at, style.find(';', at) - at);
}

// A length in a VML style ("12pt", "1.5in", "2cm", "30mm", "20px"); twips.
double VmlTwips(const std::string& style, const char* key) {
  // `end` points into `v`, so `v` must outlive `unit`. An absent key gives an empty string and so
  // 0; "12pt" gives 240, and "20px" gives 300 at 96 pixels to the inch.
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

std::optional<Anchor> FromVml(const pugi::xml_node& root, std::int64_t width_emu, std::int64_t height_emu) {
  // The first shape positioned absolutely.
  const pugi::xml_node n = root.find_node([](const pugi::xml_node& e) {
    // A shape without this in its style is taken to stand in its line, and the result is then
    // nullopt.
    return std::strncmp(e.name(), "v:", 2) == 0 && std::strstr(e.attribute("style").value(), "position:absolute");
  });
  if (!n) return std::nullopt;
  const std::string style = n.attribute("style").value();
  Anchor f = OfSize(width_emu, height_emu);
  // A negative z-index puts the shape behind the text; an absent one reads as 0 and leaves it in
  // front.
  f.behind = std::strtol(VmlValue(style, "z-index").c_str(), nullptr, 10) < 0;
  f.dist_top = VmlTwips(style, "mso-wrap-distance-top");
  f.dist_bottom = VmlTwips(style, "mso-wrap-distance-bottom");
  f.dist_left = VmlTwips(style, "mso-wrap-distance-left");
  f.dist_right = VmlTwips(style, "mso-wrap-distance-right");
  // An absent value or "text" means the column horizontally and the paragraph vertically, so each
  // caller passes its own default. "char" is the VML spelling of what DrawingML calls "character".
  auto relative = [](const std::string& v, RelativeTo text) {
    if (v.empty() || v == "text") return text;
    if (v == "char") return RelativeTo::Character;
    return ParseRelativeTo(v);
  };
  f.horizontal.from = relative(VmlValue(style, "mso-position-horizontal-relative"), RelativeTo::Column);
  f.vertical.from = relative(VmlValue(style, "mso-position-vertical-relative"), RelativeTo::Paragraph);
  // Both properties move the shape, so they are added: "margin-left:36pt;left:10pt" gives 720 +
  // 200 = 920 twips.
  f.horizontal.offset = VmlTwips(style, "margin-left") + VmlTwips(style, "left");
  f.vertical.offset = VmlTwips(style, "margin-top") + VmlTwips(style, "top");
  // "absolute" means that the offset places the shape, so no alignment is set for it.
  if (std::string a = VmlValue(style, "mso-position-horizontal"); !a.empty() && a != "absolute") f.horizontal.align = a;
  if (std::string a = VmlValue(style, "mso-position-vertical"); !a.empty() && a != "absolute") f.vertical.align = a;
  // Only a wrap element inside this shape counts. One with no known type gives None, whereas a
  // missing element leaves the default wrap.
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

// A VML length in EMU ("width:72pt" in the style `style`); 0 when absent.
std::int64_t VmlLength(const std::string& style, const char* key) {
  std::size_t at = 0;
  while ((at = style.find(key, at)) != std::string::npos) {
    // As in VmlValue, the name must start a declaration, so the "width" within "mso-width-percent"
    // is passed over.
    bool start = at == 0 || style[at - 1] == ';' || style[at - 1] == ' ';
    std::size_t colon = at + std::strlen(key);
    if (start && colon < style.size() && style[colon] == ':') {
      // "72pt" is 1440 twips, and 1440 * 635 = 914400 EMU. A value that Measure cannot read gives
      // 0.
      std::optional<Twips> tw = Measure(style.substr(colon + 1, style.find(';', colon) - colon - 1).c_str());
      return tw ? static_cast<std::int64_t>(*tw) * 635 : 0;
    }
    at = colon;
  }
  return 0;
}

}  // namespace

RelativeTo ParseRelativeTo(const std::string& v) {
  if (v == "column") return RelativeTo::Column;
  // The single margins all become Margin, so which side was named is lost. Names are
  // case-sensitive, and an unknown or empty one gives Other.
  if (v == "margin" || v == "leftMargin" || v == "rightMargin" || v == "topMargin" || v == "bottomMargin" ||
      v == "insideMargin" || v == "outsideMargin")
    return RelativeTo::Margin;
  if (v == "page") return RelativeTo::Page;
  if (v == "paragraph") return RelativeTo::Paragraph;
  if (v == "line") return RelativeTo::Line;
  if (v == "character") return RelativeTo::Character;
  return RelativeTo::Other;
}

std::pair<std::int64_t, std::int64_t> ObjectExtent(const pugi::xml_node& el) {
  // The first sizing element in document order: a wp:extent, or a VML shape that states a size.
  std::pair<std::int64_t, std::int64_t> size{0, 0};
  el.find_node([&](const pugi::xml_node& n) {
    if (Is(n, "wp:extent")) {
      // A wp:extent ends the search even when its numbers are zero or missing.
      size = {std::strtoll(n.attribute("cx").value(), nullptr, 10), std::strtoll(n.attribute("cy").value(), nullptr, 10)};
      return true;
    }
    if (Is(n, "v:shape") || Is(n, "v:rect") || Is(n, "v:roundrect") || Is(n, "v:oval")) {
      const std::string style = n.attribute("style").value();
      size = {VmlLength(style, "width"), VmlLength(style, "height")};
      // A shape with neither length above zero lets the search go on to the next sizing element.
      return size.first > 0 || size.second > 0;
    }
    return false;
  });
  return size;
}

std::optional<Anchor> ParseAnchor(const pugi::xml_node& el, std::int64_t width_emu, std::int64_t height_emu) {
  // The DrawingML form comes first (an mc:Choice before its VML fallback).
  const pugi::xml_node drawing =
      el.find_node([](const pugi::xml_node& n) { return Is(n, "wp:inline") || Is(n, "wp:anchor"); });
  // A wp:inline settles the matter: the object is in its line, and a VML fallback positioned
  // absolutely is not consulted.
  if (drawing) return Is(drawing, "wp:anchor") ? std::optional<Anchor>(FromAnchor(drawing, width_emu, height_emu)) : std::nullopt;
  return FromVml(el, width_emu, height_emu);
}

std::string PictureRelationship(const pugi::xml_node& el, const ObjectData& obj) {
  for (const char* attr : {"r:embed", "r:id"}) {
    pugi::xml_attribute a = el.attribute(attr);
    // Only the first descendant with the attribute is tried. If its id is not among the kept
    // parts, as for an external picture, the search moves on from r:embed to r:id.
    if (!a) a = el.find_node([&](const pugi::xml_node& n) { return static_cast<bool>(n.attribute(attr)); }).attribute(attr);
    if (a && obj.parts.count(a.value())) return a.value();
  }
  return {};
}

// ---- the objects of a story ------------------------------------------------------------

std::shared_ptr<const ObjectData> StoryReader::Impl::Object(const pugi::xml_node& el) {
  auto obj = std::make_shared<ObjectData>();
  std::tie(obj->width_emu, obj->height_emu) = ObjectExtent(el);
  ForEachElement(el, [&](const pugi::xml_node& n) { KeepObjectParts(n, *obj); });
  std::vector<pugi::xml_node> contents;
  obj->text_boxes = TextBoxesOf(el, contents);
  obj->anchor = ParseAnchor(el, obj->width_emu, obj->height_emu);
  if (obj->anchor) obj->anchor->fit_text = FitToText(el, obj->text_boxes, contents);
  obj->picture = PictureRelationship(el, *obj);
  // The element with the namespaces of its part declared on it, so that it stands alone.
  pugi::xml_document copy;
  // The declarations are added to a copy, so the part's own tree stays unchanged. A prefix already
  // declared on the element keeps its own value.
  pugi::xml_node root = copy.append_copy(el);
  for (const auto& [prefix, uri] : part_.root_namespaces)
    if (!root.attribute(("xmlns:" + prefix).c_str())) root.append_attribute(("xmlns:" + prefix).c_str()) = uri.c_str();
  obj->xml = ToXml(root);
  return obj;
}

std::shared_ptr<const Anchor::FitToText> StoryReader::Impl::FitToText(const pugi::xml_node& el, const TextBoxes& boxes,
                                                                      const std::vector<pugi::xml_node>& contents) {
  // The DrawingML shape (an mc:Choice before its VML fallback) whose body fits it to its text.
  const pugi::xml_node shape = Find(el, "wps:wsp");
  // A null node yields null children, so an object without such a shape falls through to the test
  // below.
  const pugi::xml_node body = shape.child("wps:bodyPr");
  const pugi::xml_node content = shape.child("wps:txbx").child("w:txbxContent");
  if (!body.child("a:spAutoFit") || !content) return nullptr;
  auto fit = std::make_shared<Anchor::FitToText>();
  // Insets default to 0.1 inch left and right, 0.05 inch above and below.
  auto inset = [&](const char* name, double emu) {
    // The default applies only when the attribute is absent; an explicit 0 stays 0. 91440 EMU is
    // 144 twips and 45720 is 72.
    const pugi::xml_attribute a = body.attribute(name);
    return (a ? std::strtod(a.value(), nullptr) : emu) / kEmuPerTwip;
  };
  fit->left = inset("lIns", 91440);
  fit->right = inset("rIns", 91440);
  fit->top = inset("tIns", 45720);
  fit->bottom = inset("bIns", 45720);
  // Nodes compare by identity, not by content, and `contents[i]` is the element that
  // `boxes.stories[i]` was read from. Sharing that story saves reading the text twice.
  for (std::size_t i = 0; i < contents.size() && i < boxes.stories.size(); ++i)
    if (contents[i] == content) fit->text = boxes.stories[i];
  if (!fit->text) {
    // A nested reader has its own story and pending text, so reading the box leaves the
    // surrounding story alone.
    Impl nested(*this, Nested{});
    fit->text = std::make_shared<const Story>(nested.ReadStoryOf(content));
  }
  return fit;
}

// The parts and external targets the relationship attributes (r:...) of `n` name.
void StoryReader::Impl::KeepObjectParts(const pugi::xml_node& n, ObjectData& obj) {
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
    if (std::strncmp(a.name(), "r:", 2) != 0) continue;
    std::string id = a.value();
    auto it = rels_->find(id);
    // An id that several elements name is kept once, either as a part or as an external target.
    if (it == rels_->end() || obj.parts.count(id) || obj.external_targets.count(id)) continue;
    if (it->second.external) {
      obj.external_targets[id] = it->second.target;
    } else if (!it->second.target.empty() && package_.Has(it->second.target)) {
      try {
        // The right side is evaluated before `obj.parts[id]` makes an entry, so a read that throws
        // leaves none behind, and PictureRelationship cannot pick that id.
        obj.parts[id] = PartData{it->second.target, package_.ContentType(it->second.target),
                                 package_.Read(it->second.target)};
      } catch (const InputError& e) {
        sink_.Add(e.part, std::string("object part not kept: ") + e.what());
      }
    }
  }
}

}  // namespace engine::ooxml
