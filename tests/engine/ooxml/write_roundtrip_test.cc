// What we write reads back as what we read: for every corpus document and for fixtures that
// put each kind of formatting, structure and revision through the writer.

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstring>
#include <set>

#include <fstream>
#include <string>
#include <vector>

#include "engine/model/testing/dump.h"
#include "engine/model/testing/fixture.h"
#include "engine/ooxml/docx_reader.h"
#include "support/corpus.h"
#include "engine/ooxml/docx_writer.h"

namespace {

using namespace engine;

// The map walks its ids in ascending order, so equal notes give equal text whatever order they
// were added in. The id heads each story, so a note that comes back under another number shows as
// a difference even when its words are the same.
std::string NotesDump(const std::map<int, model::Story>& notes) {
  std::string out;
  for (const auto& [id, story] : notes) out += "#" + std::to_string(id) + "\n" + model::DumpStory(story);
  return out;
}

// Equal dumps, or the first line that differs (whole dumps of long documents say nothing).
void ExpectSameDump(const std::string& got, const std::string& want, const std::string& what) {
  // Past this point the texts differ, so the loop below must meet a differing line or the end of
  // one text, and cannot run on without reporting.
  if (got == want) return;
  std::size_t line = 1, a = 0, b = 0;
  for (;;) {
    std::size_t ea = got.find('\n', a), eb = want.find('\n', b);
    std::string la = got.substr(a, ea == std::string::npos ? std::string::npos : ea - a);
    std::string lb = want.substr(b, eb == std::string::npos ? std::string::npos : eb - b);
    if (la != lb || ea == std::string::npos || eb == std::string::npos) {
      ADD_FAILURE() << what << ": dumps differ at line " << line << "\n  read back: " << la << "\n  written:   " << lb;
      return;
    }
    // Both newlines were found here, so neither sum wraps. A text ending in a newline leaves its
    // offset at the text's size, where substr still gives an empty last line.
    a = ea + 1;
    b = eb + 1;
    ++line;
  }
}

// Every prefix an XML part uses is declared where it is used: a part that breaks this is not
// XML with namespaces, and Word and LibreOffice refuse the file.
void ExpectNamespacesDeclared(const ooxml::DocxParts& parts, const std::string& name) {
  for (const auto& [part, bytes] : parts.parts) {
    if (part.size() < 4 || (part.substr(part.size() - 4) != ".xml" && part.substr(part.size() - 5) != ".rels")) continue;
    pugi::xml_document doc;
    auto r = doc.load_buffer(bytes.data(), bytes.size());
    // A part that does not parse fails alone and the next part is still checked, whereas an
    // undeclared prefix below ends the whole check.
    if (!r) {
      ADD_FAILURE() << name << ": " << part << ": " << r.description();
      continue;
    }
    // Each entry pairs an element with the prefixes declared by its ancestors. Every entry owns
    // its copy of the set, so what one element declares reaches its descendants but not its
    // siblings. The prefix xml is bound by the namespaces standard and needs no declaration.
    std::vector<std::pair<pugi::xml_node, std::set<std::string>>> stack{{doc.document_element(), {"xml"}}};
    while (!stack.empty()) {
      // The pair is copied out because pop_back destroys the entry. The element's own declarations
      // then join the scope before any name is checked, since they already apply to the element
      // that carries them.
      auto [node, scope] = stack.back();
      stack.pop_back();
      for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        if (std::strncmp(a.name(), "xmlns:", 6) == 0) scope.insert(a.name() + 6);
      // A name without a colon passes, and so does an xmlns: attribute, which is itself a
      // declaration. For "w:p" the part before the colon, "w", is looked up in the scope.
      auto check = [&](const char* qname) {
        const char* colon = std::strchr(qname, ':');
        if (!colon || std::strncmp(qname, "xmlns:", 6) == 0) return true;
        return scope.count(std::string(qname, static_cast<std::size_t>(colon - qname))) > 0;
      };
      // One missing declaration would fail again at each element using the prefix, so the first
      // failure ends the check.
      if (!check(node.name())) {
        ADD_FAILURE() << name << ": " << part << ": undeclared prefix in <" << node.name() << ">";
        return;
      }
      for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        if (!check(a.name())) {
          ADD_FAILURE() << name << ": " << part << ": undeclared prefix in " << a.name() << " on <" << node.name() << ">";
          return;
        }
      // Children inherit the scope as extended by this element. The last one pushed is visited
      // first, so the failure reported need not be the first in document order.
      for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) stack.push_back({c, scope});
    }
  }
}

// Every r: attribute of a part names one of the part's relationships, every internal
// relationship names a part of the package, and every part has a content type: a dangling
// reference or an untyped part is what makes Word ask to repair a file.
void ExpectReferencesResolve(const ooxml::DocxParts& parts, const std::string& name) {
  pugi::xml_document types;
  const std::string* ct = parts.Find("[Content_Types].xml");
  // A fatal assertion leaves only this function, before the null pointer is used; the caller
  // carries on with its other checks.
  ASSERT_NE(ct, nullptr);
  types.load_buffer(ct->data(), ct->size());
  for (const auto& [part, bytes] : parts.parts) {
    if (part == "[Content_Types].xml") continue;
    std::string ext = part.substr(part.rfind('.') + 1);
    // Either entry is enough: an Override for this very part, whose PartName starts with a slash
    // that the names here lack, or a Default for its extension.
    bool typed = types.select_node(("//Override[@PartName='/" + part + "']").c_str()) ||
                 types.select_node(("//Default[@Extension='" + ext + "']").c_str());
    EXPECT_TRUE(typed) << name << ": " << part << " has no content type";
    if (part.size() < 4 || part.substr(part.size() - 4) != ".xml") continue;
    std::size_t slash = part.rfind('/');
    std::string folder = slash == std::string::npos ? "" : part.substr(0, slash + 1);
    // "word/document.xml" gives "word/_rels/document.xml.rels". For a part at the top level, npos
    // + 1 wraps to 0, so the whole name is kept and the folder is empty.
    std::string rels_name = folder + "_rels/" + part.substr(slash + 1) + ".rels";
    std::set<std::string> ids;
    // A part without relationships leaves the set empty, so any r: attribute with a value fails
    // below.
    if (const std::string* rels = parts.Find(rels_name)) {
      pugi::xml_document r;
      r.load_buffer(rels->data(), rels->size());
      for (pugi::xml_node rel : r.child("Relationships").children("Relationship")) {
        // The id is recorded before external targets are skipped: a link out of the package has no
        // part to find, yet attributes may still refer to it.
        ids.insert(rel.attribute("Id").value());
        if (std::string(rel.attribute("TargetMode").value()) == "External") continue;
        std::string target = rel.attribute("Target").value();
        // A leading slash means from the package root; otherwise the target is relative to the
        // folder of the owning part, so "styles.xml" named by "word/document.xml" becomes
        // "word/styles.xml".
        std::string full = target[0] == '/' ? target.substr(1) : folder + target;
        EXPECT_NE(parts.Find(full), nullptr) << name << ": " << rels_name << " names the missing part " << full;
      }
    }
    pugi::xml_document doc;
    doc.load_buffer(bytes.data(), bytes.size());
    for (pugi::xpath_node x : doc.select_nodes("//@*")) {
      const char* an = x.attribute().name();
      if (std::strncmp(an, "r:", 2) != 0 || !*x.attribute().value()) continue;  // "" refers to nothing
      EXPECT_TRUE(ids.count(x.attribute().value()))
          << name << ": " << part << ": " << an << "=\"" << x.attribute().value() << "\" names no relationship";
    }
  }
}

// Revision ids are unique in the whole package: main text, notes, headers and footers.
void ExpectUniqueRevisionIds(const ooxml::DocxParts& parts, const std::string& name) {
  // One set serves all parts and all kinds, so an insertion in the main text and a deletion in a
  // footnote may not share an id.
  std::set<std::string> seen;
  for (const auto& [part, bytes] : parts.parts) {
    if (part.rfind("word/", 0) != 0 || part.find("_rels") != std::string::npos) continue;
    pugi::xml_document doc;
    doc.load_buffer(bytes.data(), bytes.size());
    for (const char* kind : {"w:ins", "w:del", "w:rPrChange", "w:pPrChange", "w:sectPrChange", "w:trPrChange",
                             "w:tcPrChange", "w:tblPrChange"}) {
      // The search goes to any depth, so a w:ins around runs, on a paragraph mark or on a table
      // row counts alike. Elements without an id are passed over.
      for (pugi::xpath_node x : doc.select_nodes((std::string("//") + kind + "[@w:id]").c_str())) {
        std::string id = x.node().attribute("w:id").value();
        EXPECT_TRUE(seen.insert(id).second) << name << ": " << part << ": revision id " << id << " used twice";
      }
    }
  }
}

// Writes `doc`, reads the bytes back, and compares the dumps of every story.
void ExpectRoundTrip(const model::Document& doc, const std::string& name) {
  {
    // These checks look at the parts before they are packed. Their failures do not stop the round
    // trip below, so one run can show both a malformed part and what it does to reading.
    ooxml::DocxParts parts = ooxml::BuildDocxParts(doc);
    ExpectNamespacesDeclared(parts, name);
    ExpectReferencesResolve(parts, name);
    ExpectUniqueRevisionIds(parts, name);
  }
  std::string bytes = ooxml::WriteDocxBytes(doc);
  auto back = ooxml::ReadDocxBytes(bytes, name + " (written)");
  // The dumps below dereference the document, so a failed read has to stop here.
  ASSERT_TRUE(back.ok()) << back.error->ToString();
  ExpectSameDump(model::Dump(*back.document), model::Dump(doc), name + " main");
  ExpectSameDump(NotesDump(back.document->footnotes), NotesDump(doc.footnotes), name + " footnotes");
  ExpectSameDump(NotesDump(back.document->endnotes), NotesDump(doc.endnotes), name + " endnotes");
  // A complaint from the reader about our own output is a failure even when all the dumps agree.
  for (const auto& d : back.diagnostics) ADD_FAILURE() << name << ": reading what we wrote: " << d.ToString();
}

class CorpusRoundTrip : public testing::TestWithParam<std::string> {};

// The yardstick is the model after the first read, not the file itself: whatever the reader leaves
// out of the model is missing on both sides and goes unnoticed here.
TEST_P(CorpusRoundTrip, ReadsBackAsRead) {
  auto first = ooxml::ReadDocx(std::string(MIRABEND_CORPUS_DIR) + "/" + GetParam());
  ASSERT_TRUE(first.ok()) << first.error->ToString();
  ExpectRoundTrip(*first.document, GetParam());
}

INSTANTIATE_TEST_SUITE_P(All, CorpusRoundTrip, testing::ValuesIn(test_support::CorpusFiles()), test_support::FileCaseName);

// The name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores only.
struct FixtureCase {
  const char* name;
  const char* notation;
};

// In the notation ¶ ends a paragraph, ¤ a cell and ¦ a row; a revision is + or - with an optional
// author and date, then a colon and what it covers, which may be the mark itself. Each notation
// ends in ¶, which WithFinalSection relies on to find a paragraph mark at the last position.
const FixtureCase kFixtures[] = {
    {"plain", "Hello world¶Second paragraph¶"},
    {"formatting", "[*bold] [/italic] [_under] [^strike dstrike caps:marks] [^sz=22 font=Arial color=FF0000 hl=yellow:big]¶"},
    {"superscript", "x[^super:2] H[^sub:2]O [^u=double:dbl] [^u=wave:wave] [^smallcaps vanish:hid]¶"},
    {"insertion", "Hello [+Alice@2001-12-21T14:05:09:world]¶"},
    {"undated_and_authorless", "A [+Bob:undated] B [+:nobody] C [-Carol:gone]¶"},
    {"deletion", "Keep [-Bob@2002-01-02T03:04:05:this] text¶"},
    {"deleted_insertion", "x [-Bob@2002-01-02:[+Alice@2001-12-21:both]] y¶"},
    {"property_change", "a [~Dan@2003-03-03T10:00:00:[*changed]] b¶"},
    {"inserted_mark", "one[+Alice@2001-12-21T14:05:09:¶two]¶"},
    {"deleted_mark", "one[-Bob@2002-01-02T03:04:05:¶]two¶"},
    {"special_characters", "tab→here↵line↡page\\[b\\] \\{c\\} <&>\"'¶"},
    {"leading_and_double_spaces", "  two  spaces  ¶ ¶"},
    {"paragraph_properties",
     "{align=center keepnext keeplines}centred¶{align=right pagebreak nowidow}right¶"
     "{indent=720,360,-360 before=120 after=240}indented¶{align=both outline=1}both¶"},
    {"styles", "{style=Heading1}Title¶[^cstyle=Emphasis:em] text¶"},
    {"sections", "{sect=continuous}one¶{sect=nextpage}two¶last¶"},
    {"table", "Before¶[Ta¤b¤¦c¤d¤¦]After¶"},
    {"nested_table", "[T[Tx¤y¤¦]in¤z¤¦]After¶"},
    {"inserted_row", "[Ta¤b¤¦[+Alice@2001-12-21:c¤d¤¦]]After¶"},
    {"deleted_row", "[T[-Bob@2002-01-02:a¤b¤¦]c¤d¤¦]After¶"},
    {"revisions_in_cells", "[T[+Alice:new] old¤[-Bob:gone]¤¦]¶"},
    {"unicode", "Grüße — 日本語 😀 Артём¶"},
    {"empty", "¶"},
};

// A read document always carries its last section on the final mark; a fixture states none.
model::Document WithFinalSection(model::Document doc) {
  model::Pos last = doc.main.Length() - 1;
  doc.main.MapAttrs(last, last + 1, [](const model::AttrPtr& a) {
    // A section already stated on the mark is kept, and a position without paragraph properties is
    // left as it is.
    if (!a->mark || !a->mark->para || a->mark->para->section) return a;
    // Attributes are shared through pointers to const, so each level from the paragraph up is
    // copied and the copy changed. Other positions holding the old pointer keep their properties.
    auto para = std::make_shared<model::ParaProps>(*a->mark->para);
    para->section = std::make_shared<const model::SectionProps>();
    auto mark = std::make_shared<model::MarkProps>(*a->mark);
    mark->para = para;
    auto attrs = std::make_shared<model::Attributes>(*a);
    attrs->mark = mark;
    return model::AttrPtr(attrs);
  });
  return doc;
}

class FixtureRoundTrip : public testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureRoundTrip, ReadsBackAsBuilt) {
  // The section is added before writing, so the document written and the one compared against are
  // the same.
  ExpectRoundTrip(WithFinalSection(model::ParseFixture(GetParam().notation)), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Cases, FixtureRoundTrip, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<FixtureCase>& i) { return std::string(i.param.name); });

}  // namespace
