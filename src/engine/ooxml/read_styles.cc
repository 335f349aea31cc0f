/*
 * Reads the root elements of the styles, numbering, theme and settings parts into the model's
 * structures. The four entry points are independent of one another and keep no state between
 * calls. They hand paragraph, run and table properties to the shared property parsers, and keep
 * source XML beside the parsed fields. Names are matched with literal "w:" and "a:" prefixes, so
 * the tree must already carry the canonical prefixes that ParseXml assigns.
 */
#include "engine/ooxml/read_styles.h"

#include <cstring>
#include <string_view>

#include "engine/ooxml/read_props.h"

namespace engine::ooxml {

using namespace engine::model;

namespace {

// pugixml gives "" rather than null for a missing node or attribute, so the result can go straight
// into a std::string or string_view.
const char* Val(const pugi::xml_node& n) { return n.attribute("w:val").value(); }

// Serves both the levels of an abstract definition and the full levels inside a w:lvlOverride. A
// child that is absent leaves the model's default in place, while a w:start that is present but
// unreadable gives 1.
NumberingLevel ParseLevel(const pugi::xml_node& lvl) {
  NumberingLevel l;
  l.ilvl = Int(lvl.attribute("w:ilvl").value()).value_or(0);
  if (pugi::xml_node s = lvl.child("w:start")) l.start = Int(Val(s)).value_or(1);
  if (pugi::xml_node f = lvl.child("w:numFmt")) l.num_fmt = Val(f);
  if (pugi::xml_node t = lvl.child("w:lvlText")) l.lvl_text = Val(t);
  if (pugi::xml_node s = lvl.child("w:suff")) l.suffix = Val(s);
  // "end" counts as right; a value that is not listed, such as "both", becomes Left.
  if (pugi::xml_node jc = lvl.child("w:lvlJc")) {
    std::string_view v = Val(jc);
    l.jc = v == "center" ? Justification::Center : v == "right" || v == "end" ? Justification::Right : Justification::Left;
  }
  l.ppr = ParseParaProps(lvl.child("w:pPr"));
  l.rpr = ParseRunProps(lvl.child("w:rPr"));
  if (pugi::xml_node ps = lvl.child("w:pStyle")) l.p_style = Val(ps);
  l.is_legal = OnOff(lvl.child("w:isLgl")).value_or(false);
  return l;
}

}  // namespace

StyleSheet ParseStyles(const pugi::xml_node& root) {
  StyleSheet sheet;
  // Missing defaults need no check: child() on an empty node gives another empty node.
  pugi::xml_node defaults = root.child("w:docDefaults");
  sheet.default_rpr = ParseRunProps(defaults.child("w:rPrDefault").child("w:rPr"));
  sheet.default_ppr = ParseParaProps(defaults.child("w:pPrDefault").child("w:pPr"));
  if (pugi::xml_node latent = root.child("w:latentStyles")) sheet.latent_styles_xml = ToXml(latent);
  for (pugi::xml_node n = root.child("w:style"); n; n = n.next_sibling("w:style")) {
    Style s;
    s.id = n.attribute("w:styleId").value();
    // The id is the key of the style map, so a style without one could not be referred to.
    if (s.id.empty()) continue;
    // A missing or unknown type falls through to Paragraph.
    std::string_view type = n.attribute("w:type").value();
    s.type = type == "character" ? StyleType::Character : type == "table" ? StyleType::Table
           : type == "numbering" ? StyleType::Numbering : StyleType::Paragraph;
    s.name = Val(n.child("w:name"));
    if (pugi::xml_node b = n.child("w:basedOn")) s.based_on = Val(b);
    if (pugi::xml_node b = n.child("w:next")) s.next = Val(b);
    if (pugi::xml_node b = n.child("w:link")) s.link = Val(b);
    std::string_view def = n.attribute("w:default").value();
    s.is_default = def == "1" || def == "true" || def == "on";
    s.rpr = ParseRunProps(n.child("w:rPr"));
    s.ppr = ParseParaProps(n.child("w:pPr"));
    if (pugi::xml_node t = n.child("w:tblPr")) s.tblpr = ParseTableProps(t);
    s.raw_xml = ToXml(n);
    // The first definition of an id wins, as in Word.
    sheet.styles.emplace(s.id, std::move(s));
  }
  return sheet;
}

Numbering ParseNumbering(const pugi::xml_node& root) {
  Numbering num;
  for (pugi::xml_node a = root.child("w:abstractNum"); a; a = a.next_sibling("w:abstractNum")) {
    AbstractNum an;
    // A missing or unreadable id reads as 0, so two such definitions contend for the same key.
    an.id = Int(a.attribute("w:abstractNumId").value()).value_or(0);
    for (pugi::xml_node l = a.child("w:lvl"); l; l = l.next_sibling("w:lvl")) an.levels.push_back(ParseLevel(l));
    an.raw_xml = ToXml(a);
    num.abstracts.emplace(an.id, std::move(an));
  }
  for (pugi::xml_node n = root.child("w:num"); n; n = n.next_sibling("w:num")) {
    Num x;
    x.id = Int(n.attribute("w:numId").value()).value_or(0);
    x.abstract_id = Int(Val(n.child("w:abstractNumId"))).value_or(0);
    // Overrides are stored by assignment, so the last one for a level wins.
    for (pugi::xml_node o = n.child("w:lvlOverride"); o; o = o.next_sibling("w:lvlOverride")) {
      int ilvl = Int(o.attribute("w:ilvl").value()).value_or(0);
      if (pugi::xml_node s = o.child("w:startOverride")) x.start_overrides[ilvl] = Int(Val(s)).value_or(1);
      if (pugi::xml_node l = o.child("w:lvl")) {
        NumberingLevel lv = ParseLevel(l);
        // The override's level number prevails over that of the w:lvl inside it: with w:ilvl="2"
        // outside and none inside, ParseLevel gives 0 and this makes it 2.
        lv.ilvl = ilvl;
        x.level_overrides[ilvl] = lv;
      }
    }
    x.raw_xml = ToXml(n);
    num.nums.emplace(x.id, std::move(x));
  }
  num.raw_xml = ToXml(root);
  return num;
}

Theme ParseTheme(const pugi::xml_node& root) {
  Theme t;
  // A theme lacking any element on these paths simply yields empty typeface names.
  pugi::xml_node scheme = root.child("a:themeElements").child("a:fontScheme");
  pugi::xml_node major = scheme.child("a:majorFont"), minor = scheme.child("a:minorFont");
  t.major_latin = major.child("a:latin").attribute("typeface").value();
  t.major_east_asia = major.child("a:ea").attribute("typeface").value();
  t.major_cs = major.child("a:cs").attribute("typeface").value();
  t.minor_latin = minor.child("a:latin").attribute("typeface").value();
  t.minor_east_asia = minor.child("a:ea").attribute("typeface").value();
  t.minor_cs = minor.child("a:cs").attribute("typeface").value();
  t.raw_xml = ToXml(root);
  return t;
}

Settings ParseSettings(const pugi::xml_node& root) {
  Settings s;
  // A zero, negative or unreadable measure keeps the model's default tab stop.
  if (pugi::xml_node t = root.child("w:defaultTabStop"))
    if (auto v = Measure(Val(t)); v && *v > 0) s.default_tab_stop = *v;
  s.track_revisions = OnOff(root.child("w:trackRevisions")).value_or(false);
  s.even_and_odd_headers = OnOff(root.child("w:evenAndOddHeaders")).value_or(false);
  s.mirror_margins = OnOff(root.child("w:mirrorMargins")).value_or(false);
  // Two forms share one map. A w:compatSetting stores its name and value as written; another "w:"
  // element is a switch keyed without its prefix, so a bare w:useFELayout becomes "useFELayout" ->
  // "1". Text nodes and foreign elements match neither branch.
  for (pugi::xml_node c = root.child("w:compat").first_child(); c; c = c.next_sibling()) {
    std::string_view name = c.name();
    if (name == "w:compatSetting") {
      s.compat[c.attribute("w:name").value()] = c.attribute("w:val").value();
    } else if (name.substr(0, 2) == "w:") {
      auto on = OnOff(c);
      s.compat[std::string(name.substr(2))] = on.value_or(true) ? "1" : "0";
    }
  }
  s.raw_xml = ToXml(root);
  return s;
}

}  // namespace engine::ooxml
