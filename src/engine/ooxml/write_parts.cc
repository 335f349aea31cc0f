/*
 * Turns a document's definitions into the XML text of the package parts that stand beside its
 * story: styles, numbering, settings, font table and properties. CloseOverDefinitions has to widen
 * the style and numbering sets before StylesXml and NumberingXml get them, because StylesXml
 * leaves out a reference to a style that is not in its set. Values the model knows are generated
 * through XmlWriter, and what was kept as raw XML is merged with them by OrderedChildren under a
 * fixed element sequence. Settings, font table and kept parts parse their raw XML again with
 * pugixml, and the prefixes found there go to RootNamespaces for a fresh root tag.
 */
#include "engine/ooxml/write_parts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <deque>

#include <pugixml.hpp>

#include "engine/ooxml/font_key.h"

namespace engine::ooxml {

using namespace engine::model;

namespace {

// The order of the children of w:style, which the schema fixes as a sequence. StylesXml adds
// children as it comes to them and then the kept ones, so this list, not the order of the Add
// calls, has to settle where each one lands.
const std::vector<std::string_view>& StyleSequence() {
  static const std::vector<std::string_view> k = {
      "w:name",   "w:aliases",       "w:basedOn", "w:next",      "w:link",     "w:autoRedefine",
      "w:hidden", "w:uiPriority",    "w:semiHidden", "w:unhideWhenUsed", "w:qFormat", "w:locked",
      "w:personal", "w:personalCompose", "w:personalReply", "w:rsid", "w:pPr", "w:rPr",
      "w:tblPr",  "w:trPr",          "w:tcPr",    "w:tblStylePr"};
  return k;
}

// The order of the children of w:settings. SettingsXml adds the kept children first and the
// generated ones after them, although w:trackRevisions, for one, belongs in the middle.
const std::vector<std::string_view>& SettingsSequence() {
  static const std::vector<std::string_view> k = {
      "w:writeProtection", "w:view", "w:zoom", "w:removePersonalInformation", "w:removeDateAndTime",
      "w:doNotDisplayPageBoundaries", "w:displayBackgroundShape", "w:printPostScriptOverText",
      "w:printFractionalCharacterWidth", "w:printFormsData", "w:embedTrueTypeFonts", "w:embedSystemFonts",
      "w:saveSubsetFonts", "w:saveFormsData", "w:mirrorMargins", "w:alignBordersAndEdges",
      "w:bordersDoNotSurroundHeader", "w:bordersDoNotSurroundFooter", "w:gutterAtTop", "w:hideSpellingErrors",
      "w:hideGrammaticalErrors", "w:activeWritingStyle", "w:proofState", "w:formsDesign", "w:attachedTemplate",
      "w:linkStyles", "w:stylePaneFormatFilter", "w:stylePaneSortMethod", "w:documentType", "w:mailMerge",
      "w:revisionView", "w:trackRevisions", "w:doNotTrackMoves", "w:doNotTrackFormatting",
      "w:documentProtection", "w:autoFormatOverride", "w:styleLockTheme", "w:styleLockQFSet",
      "w:defaultTabStop", "w:autoHyphenation", "w:consecutiveHyphenLimit", "w:hyphenationZone",
      "w:doNotHyphenateCaps", "w:showEnvelope", "w:summaryLength", "w:clickAndTypeStyle",
      "w:defaultTableStyle", "w:evenAndOddHeaders", "w:bookFoldRevPrinting", "w:bookFoldPrinting",
      "w:bookFoldPrintingSheets", "w:drawingGridHorizontalSpacing", "w:drawingGridVerticalSpacing",
      "w:displayHorizontalDrawingGridEvery", "w:displayVerticalDrawingGridEvery",
      "w:doNotUseMarginsForDrawingGridOrigin", "w:drawingGridHorizontalOrigin", "w:drawingGridVerticalOrigin",
      "w:doNotShadeFormData", "w:noPunctuationKerning", "w:characterSpacingControl", "w:printTwoOnOne",
      "w:strictFirstAndLastChars", "w:noLineBreaksAfter", "w:noLineBreaksBefore", "w:savePreviewPicture",
      "w:doNotValidateAgainstSchema", "w:saveInvalidXml", "w:ignoreMixedContent", "w:alwaysShowPlaceholderText",
      "w:doNotDemarcateInvalidXml", "w:saveXmlDataOnly", "w:useXSLTWhenSaving", "w:saveThroughXslt",
      "w:showXMLTags", "w:alwaysMergeEmptyNamespace", "w:updateFields", "w:hdrShapeDefaults", "w:footnotePr",
      "w:endnotePr", "w:compat", "w:docVars", "w:rsids", "m:mathPr", "w:attachedSchema", "w:themeFontLang",
      "w:clrSchemeMapping", "w:doNotIncludeSubdocsInStats", "w:doNotAutoCompressPictures", "w:forceUpgrade",
      "w:captions", "w:readModeInkLockDown", "w:smartTagType", "w:shapeDefaults", "w:doNotEmbedSmartTags",
      "w:decimalSymbol", "w:listSeparator"};
  return k;
}

// The compatibility settings Word writes as w:compatSetting rather than as flags.
bool IsCompatSetting(const std::string& name) {
  static const std::set<std::string> k = {"compatibilityMode", "overrideTableStyleFontSizeAndJustification",
                                          "enableOpenTypeFeatures", "doNotFlipMirrorIndents",
                                          "differentiateMultirowTableHeaders", "useWord2013TrackBottomHyphenation",
                                          "allowHyphenationAtTrackBottom", "allowTextAfterFloatingTableBreak"};
  return k.count(name) > 0;
}

std::string_view StyleTypeName(StyleType t) {
  switch (t) {
    case StyleType::Paragraph: return "paragraph";
    case StyleType::Character: return "character";
    case StyleType::Table: return "table";
    case StyleType::Numbering: return "numbering";
  }
  // Reached just by a value that is none of the enumerators. The switch has no default label, so a
  // compiler can still warn when a new style type has no case.
  return "paragraph";
}

// Runs `fn` on a writer over a local string and returns the text, so that one child can be built
// apart and handed to OrderedChildren under its name. When `fn` writes nothing the result is "",
// as with w:pPr for a style that has no paragraph properties.
std::string Generated(const std::function<void(XmlWriter&)>& fn) {
  std::string s;
  XmlWriter w(s);
  fn(w);
  return s;
}

// Values of w:styleLink / w:numStyleLink in an abstract definition as read.
std::vector<std::string> NumStyleLinks(const AbstractNum& a) {
  std::vector<std::string> out;
  if (a.raw_xml.empty()) return out;
  pugi::xml_document doc;
  if (!doc.load_buffer(a.raw_xml.data(), a.raw_xml.size())) return out;
  // A link without w:val comes out as "", which add_style in CloseOverDefinitions turns away. Raw
  // XML that is empty or does not parse gives no links at all, and the closure goes on with what
  // the model holds.
  for (pugi::xml_node c : doc.document_element().children()) {
    if (std::strcmp(c.name(), "w:styleLink") == 0 || std::strcmp(c.name(), "w:numStyleLink") == 0)
      out.emplace_back(c.attribute("w:val").value());
  }
  return out;
}

void StripNamespaces(pugi::xml_node root) {
  for (pugi::xml_attribute a = root.first_attribute(); a;) {
    // Taken before the removal, since `a` no longer leads anywhere once its attribute is gone.
    pugi::xml_attribute next = a.next_attribute();
    // Five characters match both the default "xmlns" and prefixed forms such as "xmlns:w".
    // mc:Ignorable goes as well because it lists prefixes that must be declared, and after the
    // declarations are redone it could name one that is not.
    if (std::strncmp(a.name(), "xmlns", 5) == 0 || std::strcmp(a.name(), "mc:Ignorable") == 0) root.remove_attribute(a);
    a = next;
  }
}

// The root start tag with fresh namespace declarations, then the children as they stand.
std::string WithNamespaces(pugi::xml_node root, const std::set<std::string>& prefixes) {
  std::string s;
  XmlWriter w(s);
  w.Declaration();
  // `root` must have been through StripNamespaces: a declaration left on it would be copied next
  // to the same one from RootNamespaces, and an attribute given twice is not well-formed XML.
  std::string start = "<" + std::string(root.name()) + RootNamespaces(prefixes);
  for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute()) {
    start += ' ';
    start += a.name();
    start += "=\"";
    // pugixml hands out attribute values with their entities resolved, so they have to be escaped
    // again on the way out.
    AppendEscaped(start, std::string_view(a.value()), true);
    start += '"';
  }
  start += '>';
  s += start;
  for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) s += NodeXml(c);
  s += "</" + std::string(root.name()) + ">";
  return s;
}

// Removes the elements named in `drop` wherever they stand below `root`.
void RemoveElements(pugi::xml_node root, const std::set<std::string>& drop) {
  if (drop.empty()) return;
  // The elements are collected first and removed after the walk, so that no child list changes
  // while it is being iterated. A collected element is not descended into, so none of them lies
  // inside another and each is still alive when its turn comes. `root` itself is not tested
  // against `drop`.
  std::vector<pugi::xml_node> doomed;
  std::vector<pugi::xml_node> stack = {root};
  while (!stack.empty()) {
    pugi::xml_node n = stack.back();
    stack.pop_back();
    for (pugi::xml_node c : n.children()) {
      if (c.type() != pugi::node_element) continue;
      if (drop.count(c.name()))
        doomed.push_back(c);
      else
        stack.push_back(c);
    }
  }
  for (pugi::xml_node d : doomed) d.parent().remove_child(d);
}

// The order counts. Elements are dropped first so that a prefix used only inside them is not
// collected, and the old declarations go before WithNamespaces writes new ones. The caller's tree
// is changed on the way, so this is the last thing to do with it.
std::string KeptRootXml(pugi::xml_node root, const std::set<std::string>& drop) {
  RemoveElements(root, drop);
  StripNamespaces(root);
  std::set<std::string> prefixes;
  CollectPrefixes(root, prefixes);
  return WithNamespaces(root, prefixes);
}

// A key of the font's own: the same font is written with the same key, so that the same document
// writes the same package.
FontKey KeyFor(const std::string& font) {
  // FontTableXml passes the font's bytes here, not its name, so the key depends on the content
  // alone and two faces with equal bytes get equal keys.
  FontKey key{};
  for (std::size_t half = 0; half < 2; ++half) {
    // Each half runs the same xor-and-multiply hash over all the bytes. The second starts from the
    // first one's value with its upper and lower 32 bits swapped, so that the two halves differ.
    std::uint64_t h = half ? 0x84222325cbf29ce4ull : 0xcbf29ce484222325ull;
    for (unsigned char c : font) h = (h ^ c) * 0x100000001b3ull;
    // Lowest byte first, whatever the byte order of the machine: for half 0, h =
    // 0x0102030405060708 puts 08 in key[0] and 01 in key[7]. Half 1 fills key[8] to key[15]. The
    // package stays the same on every platform because of this.
    for (std::size_t i = 0; i < 8; ++i) key[half * 8 + i] = static_cast<unsigned char>(h >> (8 * i));
  }
  return key;
}

}  // namespace

// A worklist over two queues, in which the caller's sets also serve as the marks of what was
// visited: an id is queued only when its insert was new. Two styles linked to each other therefore
// end the walk instead of looping.
void CloseOverDefinitions(const Definitions& defs, std::set<std::string>& styles, std::set<int>& nums) {
  const StyleSheet& sheet = defs.styles;
  // The default styles must go in before the queues are filled from the sets, or their own
  // references would not be followed.
  for (StyleType t : {StyleType::Paragraph, StyleType::Character, StyleType::Table, StyleType::Numbering})
    if (const Style* d = sheet.DefaultOf(t)) styles.insert(d->id);
  std::set<int> abstracts_seen;
  std::deque<std::string> queue(styles.begin(), styles.end());
  std::deque<int> num_queue(nums.begin(), nums.end());
  auto add_style = [&](const std::optional<std::string>& id) {
    // Only ids the sheet knows are added, so a dangling reference does not enter the set. An
    // unknown id the caller put there stays in it and is skipped when it comes off the queue.
    if (id && !id->empty() && sheet.Find(*id) && styles.insert(*id).second) queue.push_back(*id);
  };
  // Either queue can fill the other: a style names a numbering instance, and the levels of that
  // instance name styles with references of their own. The outer loop therefore runs until both
  // are empty.
  while (!queue.empty() || !num_queue.empty()) {
    while (!queue.empty()) {
      std::string id = queue.front();
      queue.pop_front();
      const Style* s = sheet.Find(id);
      if (!s) continue;
      add_style(s->based_on);
      add_style(s->next);
      add_style(s->link);
      // In WordprocessingML a w:numId of 0 takes numbering away, so it names no instance to
      // follow.
      if (s->ppr.numbering && s->ppr.numbering->num_id > 0 && nums.insert(s->ppr.numbering->num_id).second)
        num_queue.push_back(s->ppr.numbering->num_id);
    }
    while (!num_queue.empty()) {
      int id = num_queue.front();
      num_queue.pop_front();
      auto n = defs.numbering.nums.find(id);
      if (n == defs.numbering.nums.end()) continue;
      auto a = defs.numbering.abstracts.find(n->second.abstract_id);
      if (a == defs.numbering.abstracts.end() || !abstracts_seen.insert(a->first).second) continue;
      for (const NumberingLevel& l : a->second.levels) add_style(l.p_style);
      for (const auto& [ilvl, l] : n->second.level_overrides) add_style(l.p_style);
      for (const std::string& link : NumStyleLinks(a->second)) add_style(link);
    }
  }
}

namespace {

std::string LowerAscii(std::string s) {
  // std::tolower is undefined for negative values, which a plain char holding a UTF-8 byte can
  // have, hence the cast to unsigned char first.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::string StylesXml(const Definitions& defs, const std::set<std::string>& styles, WriteState& state) {
  const StyleSheet& sheet = defs.styles;
  std::string s;
  XmlWriter w(s);
  w.Open("w:docDefaults");
  w.Open("w:rPrDefault");
  w.Open("w:rPr");
  // The base writer puts out the properties without a w:rPr of its own, so the element is opened
  // here and appears even when no defaults are set. The paragraph defaults below work the same
  // way.
  WriteRunPropsBase(w, sheet.default_rpr);
  w.Close("w:rPr");
  w.Close("w:rPrDefault");
  w.Open("w:pPrDefault");
  w.Open("w:pPr");
  WriteParaPropsBase(w, sheet.default_ppr);
  w.Close("w:pPr");
  w.Close("w:pPrDefault");
  w.Close("w:docDefaults");
  if (!sheet.latent_styles_xml.empty()) w.Raw(state.raw.Note(sheet.latent_styles_xml));
  // What is written is sound whatever the model holds: no basedOn that closes a cycle (peers
  // loop on one), no name twice (Word and LibreOffice look styles up by name as well).
  const std::vector<std::string> closers = sheet.InheritanceCycleClosers();
  std::set<std::string> names_taken;
  // The set is sorted by id, so the output order is stable, and of two styles with the same name
  // the one with the lower id keeps it.
  for (const std::string& id : styles) {
    const Style* st = sheet.Find(id);
    if (!st) continue;
    w.Open("w:style").Attr("w:type", StyleTypeName(st->type));
    if (st->is_default) w.Attr("w:default", "1");
    // Whether a style is custom is known from its raw XML alone; without raw XML, or when it does
    // not parse, the attribute is left out.
    bool custom = false;
    if (!st->raw_xml.empty()) {
      pugi::xml_document doc;
      if (doc.load_buffer(st->raw_xml.data(), st->raw_xml.size()))
        custom = doc.document_element().attribute("w:customStyle").as_bool();
    }
    if (custom) w.Attr("w:customStyle", "1");
    w.Attr("w:styleId", st->id);
    OrderedChildren kids(StyleSequence());
    std::string name = st->name.empty() ? st->id : st->name;
    // Names are compared without regard to case. With id "H1" named "Note" and id "H2" named
    // "note", the second is written as "note (H2)". The id is unchanged, so references to the
    // style still hold.
    if (!names_taken.insert(LowerAscii(name)).second) {
      name += " (" + st->id + ")";
      names_taken.insert(LowerAscii(name));
    }
    kids.Add("w:name", Generated([name](XmlWriter& x) { x.Val("w:name", name); }));
    auto ref = [&](std::string_view name, const std::optional<std::string>& v) {
      // Written only when the target is in the set being written and exists in the sheet, so the
      // part does not point at a style it lacks.
      if (v && styles.count(*v) && sheet.Find(*v)) kids.Add(name, Generated([&](XmlWriter& x) { x.Val(name, *v); }));
    };
    // A style that closes a cycle loses just its w:basedOn. The next and link references carry no
    // inheritance, and may point back at each other.
    if (std::find(closers.begin(), closers.end(), st->id) == closers.end()) ref("w:basedOn", st->based_on);
    ref("w:next", st->next);
    ref("w:link", st->link);
    kids.Add("w:pPr", Generated([&](XmlWriter& x) { WriteParaPropsElement(x, st->ppr); }));
    kids.Add("w:rPr", Generated([&](XmlWriter& x) { WriteRunProps(x, st->rpr, nullptr, state.ids); }));
    if (st->tblpr) kids.Add("w:tblPr", Generated([&](XmlWriter& x) { WriteTableProps(x, *st->tblpr, state.raw, nullptr, state.ids); }));
    // The names the model answers for, also when it wrote nothing for them: a w:basedOn dropped
    // for closing a cycle must not come back from the raw XML.
    static const std::set<std::string_view> kModelled = {"w:name", "w:basedOn", "w:next", "w:link",
                                                         "w:pPr",  "w:rPr",     "w:tblPr"};
    if (!st->raw_xml.empty()) kids.AddKept(state.raw.Of(st->raw_xml), kModelled);
    kids.WriteTo(w);
    w.Close("w:style");
  }
  return RootedPart("w:styles", state.AllPrefixes(), s);
}

namespace {

// Writes the children straight in schema order, so the statements must not be moved. `raw_lvl`
// holds the level's children as read and supplies the two elements fetched with `kept`; it may be
// null, and then those are not written.
void WriteLevel(XmlWriter& w, const NumberingLevel& l, const std::vector<std::pair<std::string, std::string>>* raw_lvl,
                RevisionIds& ids) {
  w.Open("w:lvl").Attr("w:ilvl", l.ilvl);
  w.Val("w:start", l.start);
  w.Val("w:numFmt", l.num_fmt);
  auto kept = [&](std::string_view name) {
    if (!raw_lvl) return;
    for (const auto& [n, xml] : *raw_lvl)
      if (n == name) w.Raw(xml);
  };
  kept("w:lvlRestart");
  if (l.p_style) w.Val("w:pStyle", *l.p_style);
  if (l.is_legal) w.Empty("w:isLgl");
  // "tab" is what a missing w:suff means, so it need not be stated.
  if (l.suffix != "tab") w.Val("w:suff", l.suffix);
  w.Val("w:lvlText", l.lvl_text);
  kept("w:legacy");
  if (l.jc) w.Val("w:lvlJc", JustificationName(*l.jc));
  WriteParaPropsElement(w, l.ppr);
  WriteRunProps(w, l.rpr, nullptr, ids);
  w.Close("w:lvl");
}

// The children of each w:lvl of a raw abstract definition, by ilvl.
std::map<int, std::vector<std::pair<std::string, std::string>>> RawLevels(const std::string& raw_xml) {
  std::map<int, std::vector<std::pair<std::string, std::string>>> out;
  if (raw_xml.empty()) return out;
  pugi::xml_document doc;
  if (!doc.load_buffer(raw_xml.data(), raw_xml.size())) return out;
  for (pugi::xml_node lvl : doc.document_element().children("w:lvl")) {
    // A w:lvl without w:ilvl counts as level 0, and two with the same w:ilvl have their children
    // joined in one list.
    auto& kids = out[lvl.attribute("w:ilvl").as_int()];
    for (pugi::xml_node c : lvl.children())
      if (c.type() == pugi::node_element) kids.emplace_back(c.name(), NodeXml(c));
  }
  return out;
}

}  // namespace

std::string NumberingXml(const Definitions& defs, const std::set<int>& nums, WriteState& state) {
  const Numbering& numbering = defs.numbering;
  // A set, because several instances may share an abstract definition that must be written once:
  // instances 1 and 2 on definition 0 give one w:abstractNum and two w:num.
  std::set<int> abstracts;
  std::vector<const Num*> written;
  for (int id : nums) {
    auto n = numbering.nums.find(id);
    // An instance whose abstract definition is missing is left out, since its w:abstractNumId
    // would point at nothing. The at() below relies on this test.
    if (n == numbering.nums.end() || !numbering.abstracts.count(n->second.abstract_id)) continue;
    abstracts.insert(n->second.abstract_id);
    written.push_back(&n->second);
  }
  if (written.empty()) return {};
  std::string s;
  XmlWriter w(s);
  static const std::vector<std::string_view> kAbstractHead = {"w:nsid", "w:multiLevelType", "w:tmpl", "w:name",
                                                             "w:styleLink", "w:numStyleLink"};
  // The schema wants every w:abstractNum before the first w:num, hence two loops.
  for (int aid : abstracts) {
    const AbstractNum& a = numbering.abstracts.at(aid);
    w.Open("w:abstractNum").Attr("w:abstractNumId", a.id);
    if (!a.raw_xml.empty()) {
      OrderedChildren head(kAbstractHead);
      head.AddKept(state.raw.Of(a.raw_xml), {});
      head.WriteTo(w);
    }
    auto raw_levels = RawLevels(a.raw_xml);
    for (const NumberingLevel& l : a.levels) {
      auto it = raw_levels.find(l.ilvl);
      WriteLevel(w, l, it == raw_levels.end() ? nullptr : &it->second, state.ids);
    }
    w.Close("w:abstractNum");
  }
  for (const Num* n : written) {
    w.Open("w:num").Attr("w:numId", n->id);
    w.Val("w:abstractNumId", n->abstract_id);
    // A level can have a new start, a new definition or both. The set joins the two key lists, so
    // each level gets one w:lvlOverride: a start for level 0 and definitions for levels 0 and 1
    // give two elements, the first holding both children.
    std::set<int> levels;
    for (const auto& [ilvl, v] : n->start_overrides) levels.insert(ilvl);
    for (const auto& [ilvl, v] : n->level_overrides) levels.insert(ilvl);
    for (int ilvl : levels) {
      w.Open("w:lvlOverride").Attr("w:ilvl", ilvl);
      if (auto so = n->start_overrides.find(ilvl); so != n->start_overrides.end()) w.Val("w:startOverride", so->second);
      if (auto lo = n->level_overrides.find(ilvl); lo != n->level_overrides.end()) WriteLevel(w, lo->second, nullptr, state.ids);
      w.Close("w:lvlOverride");
    }
    w.Close("w:num");
  }
  return RootedPart("w:numbering", state.AllPrefixes(), s);
}

std::string SettingsXml(const Definitions& defs, const std::vector<int>& footnote_separators,
                        const std::vector<int>& endnote_separators) {
  const Settings& st = defs.settings;
  OrderedChildren kids(SettingsSequence());
  // Generated from the model, or rewritten because they name parts or notes of the source.
  static const std::set<std::string_view> kReplaced = {"w:trackRevisions", "w:defaultTabStop", "w:evenAndOddHeaders",
                                                       "w:attachedTemplate", "w:mailMerge", "w:footnotePr",
                                                       "w:endnotePr", "w:compat"};
  std::string raw_compat;
  std::vector<std::pair<std::string, std::string>> raw_kids;
  std::map<std::string, std::string> note_pr;  // name -> children other than the separator ids
  std::set<std::string> prefixes;
  if (!st.raw_xml.empty()) {
    pugi::xml_document doc;
    if (doc.load_buffer(st.raw_xml.data(), st.raw_xml.size())) {
      pugi::xml_node root = doc.document_element();
      for (pugi::xml_node c : root.children()) {
        if (c.type() != pugi::node_element || RefersToRelationship(c)) continue;
        std::string name = c.name();
        if (name == "w:compat") raw_compat = NodeXml(c);
        if (name == "w:footnotePr" || name == "w:endnotePr") {
          std::string inner;
          // The separator ids of the source are left behind because the notes are written under
          // the ids the caller passes. Other children, such as w:numFmt, are kept.
          for (pugi::xml_node k : c.children())
            if (k.type() == pugi::node_element && std::strcmp(k.name(), "w:footnote") != 0 &&
                std::strcmp(k.name(), "w:endnote") != 0)
              inner += NodeXml(k);
          note_pr[name] = inner;
        }
        raw_kids.emplace_back(name, NodeXml(c));
      }
      CollectPrefixes(root, prefixes);
    }
  }
  kids.AddKept(raw_kids, kReplaced);
  // The model decides: when it says off, nothing is added here, and the name in kReplaced keeps
  // the setting as read from standing in for it.
  if (st.track_revisions) kids.Add("w:trackRevisions", "<w:trackRevisions/>");
  kids.Add("w:defaultTabStop", Generated([&](XmlWriter& x) { x.Val("w:defaultTabStop", st.default_tab_stop); }));
  if (st.even_and_odd_headers) kids.Add("w:evenAndOddHeaders", "<w:evenAndOddHeaders/>");
  auto notes = [&](const std::string& name, std::string_view child, const std::vector<int>& ids) {
    auto it = note_pr.find(name);
    std::string inner = it == note_pr.end() ? std::string() : it->second;
    // The new separator entries follow the kept children, which is the order the schema gives for
    // both elements. With nothing kept and no ids, the element is not written.
    for (int id : ids) inner += "<" + std::string(child) + " w:id=\"" + std::to_string(id) + "\"/>";
    if (!inner.empty()) kids.Add(name, "<" + name + ">" + inner + "</" + name + ">");
  };
  notes("w:footnotePr", "w:footnote", footnote_separators);
  notes("w:endnotePr", "w:endnote", endnote_separators);
  // A w:compat as read is taken whole. The model's values are used only when there was none, so a
  // change to st.compat does not show in a document that brought its own.
  if (!raw_compat.empty()) {
    kids.Add("w:compat", raw_compat);
  } else if (!st.compat.empty()) {
    kids.Add("w:compat", Generated([&](XmlWriter& x) {
               x.Open("w:compat");
               for (const auto& [name, val] : st.compat) {
                 // A name outside the list is left out, since written as w:compatSetting it would
                 // not be one Word defines.
                 if (!IsCompatSetting(name)) continue;
                 x.Open("w:compatSetting")
                     .Attr("w:name", name)
                     .Attr("w:uri", "http://schemas.microsoft.com/office/word")
                     .Attr("w:val", val)
                     .Close("w:compatSetting");
               }
               x.Close("w:compat");
             }));
  }
  std::string s;
  XmlWriter w(s);
  w.Declaration();
  w.Raw("<w:settings" + RootNamespaces(prefixes) + ">");
  kids.WriteTo(w);
  w.Raw("</w:settings>");
  return s;
}

std::string KeptPartXml(const std::string& raw_xml, const std::set<std::string>& drop) {
  pugi::xml_document doc;
  // parse_ws_pcdata keeps text that consists of white space, which pugixml drops by default.
  if (raw_xml.empty() || !doc.load_buffer(raw_xml.data(), raw_xml.size(), pugi::parse_default | pugi::parse_ws_pcdata))
    return {};
  return KeptRootXml(doc.document_element(), drop);
}

std::string FontTableXml(const Definitions& defs, OutParts& parts, PartRels& font_rels) {
  pugi::xml_document doc;
  const std::string& raw = defs.font_table_xml;
  if (raw.empty() || !doc.load_buffer(raw.data(), raw.size(), pugi::parse_default | pugi::parse_ws_pcdata)) {
    if (defs.embedded_fonts.empty()) return {};
    // A failed load can leave the part of the tree parsed so far, so the document is cleared
    // before it gets its new root.
    doc.reset();
    doc.append_child("w:fonts");
  }
  pugi::xml_node root = doc.document_element();
  std::set<std::string> embeds;
  for (const EmbedElement& e : kEmbedElements) embeds.insert(e.name);
  // The old embed elements carry relationship ids and keys of the source package. They have to go
  // now, before the new ones are added under the same names.
  RemoveElements(root, embeds);
  // Per family, its faces in the order the table wants them.
  std::vector<std::pair<std::string, std::array<const EmbeddedFont*, 4>>> families;
  for (const EmbeddedFont& f : defs.embedded_fonts) {
    if (!f.data) continue;
    auto it = std::find_if(families.begin(), families.end(), [&](const auto& e) { return e.first == f.family; });
    if (it == families.end()) it = families.insert(families.end(), {f.family, {}});
    // The index is 0 for regular, 1 for bold, 2 for italic and 3 for both, and must agree with the
    // order of kEmbedElements, which is read with the same index below. Of two fonts with the same
    // family and face the later one wins.
    it->second[(f.bold ? 1 : 0) + (f.italic ? 2 : 0)] = &f;
  }
  int n = 0;
  for (const auto& [family, faces] : families) {
    pugi::xml_node font = root.find_child_by_attribute("w:font", "w:name", family.c_str());
    if (!font) {
      font = root.append_child("w:font");
      font.append_attribute("w:name") = family.c_str();
    }
    for (std::size_t style = 0; style < 4; ++style) {
      if (!faces[style]) continue;
      const FontKey key = KeyFor(*faces[style]->data);
      // A copy, because the key is applied in place and the font in the model must stay readable.
      std::string bytes = *faces[style]->data;
      ApplyFontKey(bytes, key);
      // `n` counts faces across all families: a family with regular and bold takes font1 and
      // font2, and the next one starts at font3. The relationship below is built from the name
      // Place returns, not from the one asked for.
      std::string name = parts.Place("word/fonts/font" + std::to_string(++n) + ".odttf",
                                     "application/vnd.openxmlformats-officedocument.obfuscatedFont", std::move(bytes));
      pugi::xml_node embed = font.append_child(kEmbedElements[style].name);
      // The same key that was applied to the bytes, since a reader needs it to undo the change.
      embed.append_attribute("w:fontKey") = FontKeyText(key).c_str();
      embed.append_attribute("r:id") = font_rels.Add("font", RelativeTarget("word/fontTable.xml", name)).c_str();
    }
  }
  // Nothing is dropped here: the set in `embeds` would now remove the elements just added.
  return KeptRootXml(root, {});
}

// The time is formatted once and stands for both creation and last change.
std::string CoreXml(const DateTime& now) {
  std::string date = FormatDate(now);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
         "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
         "<dcterms:created xsi:type=\"dcterms:W3CDTF\">" +
         date + "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + date +
         "</dcterms:modified></cp:coreProperties>";
}

std::string AppXml(const std::string& application) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                  "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
                  "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\"><Application>";
  // The name is free text, and a & or < in it would break the XML.
  AppendEscaped(s, std::string_view(application));
  s += "</Application></Properties>";
  return s;
}

}  // namespace engine::ooxml
