// Putting a package together from a model document, and writing it to disk.

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include <pugixml.hpp>

#include "engine/common/atomic_file.h"
#include "engine/ooxml/docx_writer.h"
#include "engine/ooxml/write_package.h"
#include "engine/ooxml/write_parts.h"
#include "engine/ooxml/write_story.h"
#include "engine/ooxml/xml_walk.h"

namespace engine::ooxml {

using namespace engine::model;

namespace {

const std::string kMainPart = "word/document.xml";

constexpr std::string_view kWml = "application/vnd.openxmlformats-officedocument.wordprocessingml.";

std::string Ct(std::string_view what) { return std::string(kWml) + std::string(what) + "+xml"; }

DateTime NowUtc() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// Separator notes take the ids below every note of the story map.
std::vector<int> SeparatorIds(const std::map<int, Story>& notes) {
  int low = notes.empty() ? 1 : std::min(1, notes.begin()->first);
  return {low - 2, low - 1};
}

std::string NotesXml(std::string_view root, std::string_view item, const std::map<int, Story>& notes,
                     const std::vector<int>& separators, WriteState& state, PartRels& rels, const std::string& part,
                     StoryKind kind) {
  std::string body;
  XmlWriter w(body);
  const char* types[] = {"separator", "continuationSeparator"};
  const char* runs[] = {"<w:separator/>", "<w:continuationSeparator/>"};
  for (int k = 0; k < 2; ++k) {
    w.Open(item).Attr("w:type", types[k]).Attr("w:id", separators[static_cast<std::size_t>(k)]);
    w.Raw("<w:p><w:pPr><w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr><w:r>");
    w.Raw(runs[k]);
    w.Raw("</w:r></w:p>");
    w.Close(item);
  }
  StoryWriter writer(state, rels, part, kind, nullptr);
  for (const auto& [id, story] : notes) {
    w.Open(item).Attr("w:id", id);
    if (story.Empty())
      w.Raw("<w:p/>");
    else
      writer.WriteBlocks(w, story);
    w.Close(item);
  }
  return RootedPart(root, state.AllPrefixes(), body);
}

// A kept header or footer, with its revisions numbered among the document's (ids are unique in
// the whole package) and without comment marks (the comments are not written). The styles and
// lists it names are noted, so that they are written too.
std::string KeptStoryPart(const PartData& part, WriteState& state) {
  if (part.content_type.find("header+xml") == std::string::npos && part.content_type.find("footer+xml") == std::string::npos)
    return part.bytes;
  pugi::xml_document doc;
  if (!doc.load_buffer(part.bytes.data(), part.bytes.size(), pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata))
    return part.bytes;
  static const std::set<std::string_view> kRevisions = {
      "w:ins", "w:del", "w:moveFrom", "w:moveTo", "w:rPrChange", "w:pPrChange", "w:sectPrChange", "w:tblPrChange",
      "w:trPrChange", "w:tcPrChange", "w:cellIns", "w:cellDel", "w:cellMerge", "w:numberingChange"};
  static const std::set<std::string_view> kComments = {"w:commentRangeStart", "w:commentRangeEnd",
                                                        "w:commentReference"};
  std::vector<pugi::xml_node> doomed;
  ForEachElement(doc.document_element(), [&](pugi::xml_node n) {
    std::string_view name = n.name();
    if (kComments.count(name)) doomed.push_back(n);
    if (kRevisions.count(name) && n.attribute("w:id")) n.attribute("w:id").set_value(state.ids.Next());
    if (name == "w:pStyle" || name == "w:rStyle" || name == "w:tblStyle") state.styles.insert(n.attribute("w:val").value());
    if (name == "w:numId" && n.attribute("w:val").as_int() > 0) state.nums.insert(n.attribute("w:val").as_int());
  });
  for (pugi::xml_node d : doomed) d.parent().remove_child(d);
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw);
  return out.str();
}

// The parts kept from the source as they came (headers, footers, their media), placed first:
// their own relationship parts name them by their original names.
class KeptParts {
 public:
  KeptParts(const Definitions& defs, WriteState& state) : state_(state) {
    for (const auto& [name, part] : defs.kept_parts) {
      std::string n = WithoutSlash(name);
      names_[n] = state.parts.Place(n, part.content_type, KeptStoryPart(part, state));
    }
  }

  // The main part's relationship to the kept header or footer `part`, made on first use; "" for
  // a part that is not one.
  std::string RelId(const std::string& part, PartRels& doc_rels) {
    std::string n = WithoutSlash(part);
    auto it = ids_.find(n);
    if (it != ids_.end()) return it->second;
    auto k = names_.find(n);
    if (k == names_.end()) return {};
    const OutPart* p = state_.parts.Find(k->second);
    if (!p) return {};
    std::string kind;
    if (p->content_type.find("header+xml") != std::string::npos)
      kind = "header";
    else if (p->content_type.find("footer+xml") != std::string::npos)
      kind = "footer";
    else
      return {};
    std::string id = doc_rels.Add(kind, RelativeTarget(kMainPart, k->second));
    ids_.emplace(n, id);
    return id;
  }

 private:
  static std::string WithoutSlash(std::string n) {
    if (!n.empty() && n.front() == '/') n.erase(0, 1);
    return n;
  }

  WriteState& state_;
  std::map<std::string, std::string> names_;  // original name (no slash) -> name used
  std::map<std::string, std::string> ids_;    // original name -> relationship id
};

// The body of the main story, its final section included.
// The main part's start: the XML declaration and the root, which declares the namespaces of
// `prefixes`.
std::string MainHead(const std::set<std::string>& prefixes) {
  std::string head;
  XmlWriter w(head);
  w.Declaration();
  w.Raw("<w:document" + RootNamespaces(prefixes) + "><w:body>");
  return head;
}
constexpr std::string_view kMainTail = "</w:body></w:document>";

// The main part deflated as it is written (WriteDocxBytes): its root is written first, with
// the namespaces known before the body, and is checked when everything else is written.
struct StreamedMain {
  explicit StreamedMain(int level) : deflater(level) {}
  PartDeflater deflater;
  std::string head;
};

// The body of the main part; with `streamed`, all but its last stretch has gone to the deflater.
std::string MainBody(const Document& doc, WriteState& state, PartRels& doc_rels, KeptParts& kept,
                     StreamedMain* streamed) {
  std::string body;
  XmlWriter w(body);
  PartRelId header_rel = [&](const std::string& part) { return kept.RelId(part, doc_rels); };
  StoryWriter writer(state, doc_rels, kMainPart, StoryKind::Main, header_rel);
  if (streamed) {
    streamed->head = MainHead(state.AllPrefixes());
    streamed->deflater.Add(streamed->head);
    // Handed over a quarter of a megabyte at a time: the deflater keeps room for one stretch
    // past each batch it holds (kStretchRoom).
    writer.after_block = [&] {
      if (body.size() < (1u << 18)) return;
      streamed->deflater.Add(body);
      body.clear();
    };
  }
  std::shared_ptr<const SectionProps> section;
  std::shared_ptr<const PropertyChange> section_change;
  writer.WriteBlocks(w, doc.main, &section, &section_change);
  // Every document states its page setup, so that each consumer lays it out on the same paper.
  static const SectionProps kDefaultSection;
  writer.WriteBodySection(w, section ? *section : kDefaultSection, section_change.get());
  return body;
}

// The footnotes or endnotes part (`what` "footnotes" or "endnotes") with its relationships;
// the ids of its separator notes. Nothing for no notes.
std::vector<int> PlaceNotes(const std::map<int, Story>& notes, const std::string& what, StoryKind kind,
                            WriteState& state, PartRels& doc_rels) {
  if (notes.empty()) return {};
  PartRels rels;
  std::vector<int> separators = SeparatorIds(notes);
  const std::string item = what.substr(0, what.size() - 1);  // "footnote", "endnote"
  const std::string part = "word/" + what + ".xml";
  std::string xml = NotesXml("w:" + what, "w:" + item, notes, separators, state, rels, part, kind);
  state.parts.Place(part, Ct(what), std::move(xml));
  if (!rels.Empty()) state.parts.Place("word/_rels/" + what + ".xml.rels", "", rels.Xml());
  doc_rels.Add(what, what + ".xml");
  return separators;
}

// The paraIds that name the comments written in commentsExtended, by comment id: only when one
// of them is a reply to another written, or resolved (the part says nothing else).
std::map<int, std::string> CommentParaIds(const Definitions& defs, const WriteState& state) {
  std::map<int, std::string> ids;
  bool needed = false;
  for (int id : state.comments) {
    auto it = defs.comments.find(id);
    if (it == defs.comments.end()) continue;
    const Comment& c = it->second;
    needed = needed || c.done || (c.parent && state.comments.count(*c.parent));
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", 0x10000000u + static_cast<unsigned>(ids.size()));
    ids[id] = hex;
  }
  if (!needed) ids.clear();
  return ids;
}

// Tags the last paragraph of a comment's body with `para_id`.
void TagLastParagraph(std::string& xml, const std::string& para_id) {
  for (std::size_t at = xml.size(); at != std::string::npos && at > 0;) {
    at = xml.rfind("<w:p", at - 1);
    if (at == std::string::npos) return;
    const char next = at + 4 < xml.size() ? xml[at + 4] : '\0';
    if (next == '>' || next == ' ' || next == '/') {
      xml.insert(at + 4, " w14:paraId=\"" + para_id + "\"");
      return;
    }
  }
}

// commentsExtended: for each comment written, its paraId, the paraId of the comment it answers
// and whether it is resolved, so that a word processor reads replies back as replies.
void PlaceCommentsExtended(const Definitions& defs, const std::map<int, std::string>& para_ids, WriteState& state,
                           PartRels& doc_rels) {
  std::string body;
  XmlWriter w(body);
  for (const auto& [id, para] : para_ids) {
    const Comment& c = defs.comments.at(id);
    w.Open("w15:commentEx").Attr("w15:paraId", para);
    if (c.parent && para_ids.count(*c.parent)) w.Attr("w15:paraIdParent", para_ids.at(*c.parent));
    w.Attr("w15:done", c.done ? "1" : "0").Close("w15:commentEx");
  }
  state.parts.Place("word/commentsExtended.xml", Ct("commentsExtended"),
                    RootedPart("w15:commentsEx", state.AllPrefixes(), body));
  doc_rels.Add("http://schemas.microsoft.com/office/2011/relationships/commentsExtended", "commentsExtended.xml");
}

// The comments part: the comments the text written anchors, with their bodies. Nothing when
// the text anchors none.
void PlaceComments(const Definitions& defs, WriteState& state, PartRels& doc_rels) {
  if (state.comments.empty()) return;
  const std::string part = "word/comments.xml";
  const std::map<int, std::string> para_ids = CommentParaIds(defs, state);
  PartRels rels;
  std::string body;
  XmlWriter w(body);
  StoryWriter writer(state, rels, part, StoryKind::Main, [](const std::string&) { return std::string(); });
  for (int id : state.comments) {
    auto it = defs.comments.find(id);
    if (it == defs.comments.end()) continue;  // a reference kept without its comment
    const Comment& c = it->second;
    w.Open("w:comment").Attr("w:id", id).Attr("w:author", c.author);
    if (c.date) w.Attr("w:date", FormatDate(*c.date));
    if (!c.initials.empty()) w.Attr("w:initials", c.initials);
    std::string paragraphs;
    XmlWriter pw(paragraphs);
    if (c.body.Empty())
      pw.Raw("<w:p/>");
    else
      writer.WriteBlocks(pw, c.body);
    if (auto para = para_ids.find(id); para != para_ids.end()) TagLastParagraph(paragraphs, para->second);
    w.Raw(paragraphs);
    w.Close("w:comment");
  }
  std::string xml;
  XmlWriter out(xml);
  out.Declaration();
  out.Raw("<w:comments" + RootNamespaces(state.AllPrefixes()) + ">");
  out.Raw(body);
  out.Raw("</w:comments>");
  state.parts.Place(part, Ct("comments"), std::move(xml));
  if (!rels.Empty()) state.parts.Place("word/_rels/comments.xml.rels", "", rels.Xml());
  doc_rels.Add("comments", "comments.xml");
  if (!para_ids.empty()) PlaceCommentsExtended(defs, para_ids, state, doc_rels);
}

// Styles, numbering, settings, theme and font table: what the text written so far needs.
void PlaceDefinitions(const Definitions& defs, const std::vector<int>& foot_sep, const std::vector<int>& end_sep,
                      WriteState& state, PartRels& doc_rels) {
  std::set<std::string> styles = state.styles;
  std::set<int> nums = state.nums;
  CloseOverDefinitions(defs, styles, nums);
  state.parts.Place("word/styles.xml", Ct("styles"), StylesXml(defs, styles, state));
  doc_rels.Add("styles", "styles.xml");
  std::string numbering = NumberingXml(defs, nums, state);
  if (!numbering.empty()) {
    state.parts.Place("word/numbering.xml", Ct("numbering"), std::move(numbering));
    doc_rels.Add("numbering", "numbering.xml");
  }
  state.parts.Place("word/settings.xml", Ct("settings"), SettingsXml(defs, foot_sep, end_sep));
  doc_rels.Add("settings", "settings.xml");
  std::string theme = KeptPartXml(defs.theme.raw_xml);
  if (!theme.empty()) {
    state.parts.Place("word/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml", std::move(theme));
    doc_rels.Add("theme", "theme/theme1.xml");
  }
  PartRels font_rels;
  std::string fonts = FontTableXml(defs, state.parts, font_rels);
  if (!fonts.empty()) {
    state.parts.Place("word/fontTable.xml", Ct("fontTable"), std::move(fonts));
    doc_rels.Add("fontTable", "fontTable.xml");
    if (!font_rels.Empty()) state.parts.Place("word/_rels/fontTable.xml.rels", "", font_rels.Xml());
  }
}

// The main part around `body` (which it takes), its relationships, the document properties and
// the package's relationships. False when the streamed main part cannot be used: its root
// declares other namespaces than the parts written after it need, or it needs mending.
bool PlaceMainAndPackage(std::string body, StreamedMain* streamed, const PartRels& doc_rels,
                         const WriteOptions& options, WriteState& state) {
  const std::string head = MainHead(state.AllPrefixes());
  if (streamed) {
    if (head != streamed->head) return false;
    streamed->deflater.Add(body);
    streamed->deflater.Add(kMainTail);
    std::string().swap(body);
    DeflatedPart main = streamed->deflater.Finish();
    if (!streamed->deflater.Valid()) return false;
    state.parts.PlaceDeflated(kMainPart, Ct("document.main"), std::move(main));
  } else {
    // The root goes in front of the body in the body's own string, the bulk of a large result.
    body.reserve(body.size() + head.size() + kMainTail.size());
    body.insert(0, head);
    body += kMainTail;
    state.parts.Place(kMainPart, Ct("document.main"), std::move(body));
  }
  state.parts.Place("word/_rels/document.xml.rels", "", doc_rels.Xml());
  state.parts.Place("docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml",
                    CoreXml(options.now.value_or(NowUtc())));
  state.parts.Place("docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml",
                    AppXml(options.application));
  PartRels package_rels;
  package_rels.Add("officeDocument", "word/document.xml");
  package_rels.Add("http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
                   "docProps/core.xml");
  package_rels.Add("extended-properties", "docProps/app.xml");
  state.parts.Place("_rels/.rels", "", package_rels.Xml());
  return true;
}

// The package's parts, [Content_Types].xml first. With `streamed`, the main part comes deflated;
// nothing when it cannot be used (PlaceMainAndPackage).
std::optional<std::vector<OutPart>> PackageParts(const Document& doc, const WriteOptions& options,
                                                 StreamedMain* streamed) {
  const Definitions& defs = *doc.defs;
  WriteState state;
  PartRels doc_rels;
  KeptParts kept(defs, state);
  std::string body = MainBody(doc, state, doc_rels, kept, streamed);
  std::vector<int> foot_sep = PlaceNotes(doc.footnotes, "footnotes", StoryKind::Footnote, state, doc_rels);
  std::vector<int> end_sep = PlaceNotes(doc.endnotes, "endnotes", StoryKind::Endnote, state, doc_rels);
  PlaceComments(defs, state, doc_rels);
  PlaceDefinitions(defs, foot_sep, end_sep, state, doc_rels);
  if (!PlaceMainAndPackage(std::move(body), streamed, doc_rels, options, state)) return std::nullopt;
  std::vector<OutPart> parts;
  parts.push_back({"[Content_Types].xml", "", state.parts.ContentTypesXml(), std::nullopt});
  for (OutPart& p : state.parts.Take()) parts.push_back(std::move(p));
  return parts;
}

}  // namespace

DocxParts BuildDocxParts(const Document& doc, const WriteOptions& options) {
  std::vector<OutPart> parts = *PackageParts(doc, options, nullptr);
  DocxParts out;
  for (OutPart& p : parts) out.parts.emplace_back(std::move(p.name), std::move(p.bytes));
  return out;
}

std::string WriteDocxBytes(const Document& doc, const WriteOptions& options) {
  // The main part is deflated as it is written; in the rare package where that cannot be used,
  // it is written again whole.
  StreamedMain streamed(options.compression_level);
  std::optional<std::vector<OutPart>> parts = PackageParts(doc, options, &streamed);
  if (!parts) parts = PackageParts(doc, options, nullptr);
  return ZipParts(std::move(*parts), options.compression_level);
}

std::optional<engine::WriteError> WriteDocx(const Document& doc, const std::string& path, const WriteOptions& options) {
  // A name that cannot be used costs nothing.
  if (auto e = engine::CheckTarget(path, options.replace_existing)) return e;
  std::string bytes;
  try {
    bytes = WriteDocxBytes(doc, options);
  } catch (const std::exception& e) {
    return engine::WriteError{path, engine::WriteStage::Build, std::string("cannot build the package: ") + e.what()};
  }
  return engine::WriteFileAtomically(path, bytes, options.replace_existing);
}

}  // namespace engine::ooxml
