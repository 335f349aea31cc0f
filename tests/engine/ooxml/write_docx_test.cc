// The XML and the package the writer produces: the summary heading and a note as Word must see
// them, element order, revision attributes and ids, the definitions written, objects with their
// parts, and writing files safely.

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/common/jobs.h"
#include "engine/model/testing/dump.h"
#include "engine/model/testing/fixture.h"
#include "engine/ooxml/docx_reader.h"
#include "engine/ooxml/docx_writer.h"
#include "engine/ooxml/write_package.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

// The fixtures and several expectations spell this same moment out as 2001-12-21T14:05:09, so a
// new value here means changing those literals too. The single-digit minute and second also show
// that the writer pads to two digits.
const model::DateTime kNow{2001, 12, 21, 14, 5, 9};

// Pins the writer's clock. Tests that compare two packages byte for byte need it, because a
// package written with the current time could differ between two calls. Tests that just read a
// package back leave the options out.
ooxml::WriteOptions FixedTime() {
  ooxml::WriteOptions o;
  o.now = kNow;
  return o;
}

// Changes the properties of the paragraph-ending mark of paragraph `n` (0-based).
void SetPara(model::Document& doc, int n, const std::function<void(model::ParaProps&)>& fn) {
  // The ending mark is itself a character of the story, so the range p to p + 1 touches the mark
  // and none of the paragraph's text.
  model::Pos p = doc.main.NthParagraphEnd(n);
  doc.main.MapAttrs(p, p + 1, [&](const model::AttrPtr& a) {
    // Attribute objects can be shared by many characters, so nothing is changed in place. The path
    // from the attributes to the mark to its paragraph properties is copied level by level, and a
    // missing level starts from defaults. Fields that fn does not touch keep their values.
    auto para = std::make_shared<model::ParaProps>(a->mark && a->mark->para ? *a->mark->para : model::ParaProps{});
    fn(*para);
    auto mark = std::make_shared<model::MarkProps>(a->mark ? *a->mark : model::MarkProps{});
    mark->para = para;
    auto attrs = std::make_shared<model::Attributes>(*a);
    attrs->mark = mark;
    return model::AttrPtr(attrs);
  });
}

// Changes the character properties of [start, end).
void SetChars(model::Document& doc, model::Pos start, model::Pos end, const std::function<void(model::CharProps&)>& fn) {
  // MapAttrs hands over the attributes of each stretch in the range and stores what the function
  // returns. As in SetPara the objects are copied before the change, and a stretch without
  // character properties starts from defaults.
  doc.main.MapAttrs(start, end, [&](const model::AttrPtr& a) {
    auto props = std::make_shared<model::CharProps>(a->props ? *a->props : model::CharProps{});
    fn(*props);
    auto attrs = std::make_shared<model::Attributes>(*a);
    attrs->props = props;
    return model::AttrPtr(attrs);
  });
}

// Parses one part by its package name, which has no leading slash. A missing or malformed part is
// reported without stopping the test, and the caller then gets an empty or partial document whose
// lookups give null nodes instead of crashing. The parser copies the bytes, so the result may
// outlive the DocxParts, as when a test passes a temporary.
pugi::xml_document ParsePart(const ooxml::DocxParts& parts, const std::string& name) {
  pugi::xml_document doc;
  const std::string* bytes = parts.Find(name);
  EXPECT_NE(bytes, nullptr) << name << " missing";
  if (bytes) {
    auto r = doc.load_buffer(bytes->data(), bytes->size());
    EXPECT_TRUE(r) << name << ": " << r.description() << " at " << r.offset;
  }
  return doc;
}

// Text nodes, comments and the like are skipped and document order is kept, so comparing the
// result with a list checks both which elements are present and their sequence.
std::vector<std::string> ChildNames(const pugi::xml_node& n) {
  std::vector<std::string> out;
  for (pugi::xml_node c : n.children())
    if (c.type() == pugi::node_element) out.emplace_back(c.name());
  return out;
}

// The name may be a path: "w:body/w:p" becomes "//w:body/w:p" and finds just the body's direct
// paragraphs, not those in table cells. pugixml does not resolve namespaces, so prefixes match
// literally as the writer spelled them. The nodes are handles into the parsed document, which must
// stay alive while they are used.
std::vector<pugi::xml_node> All(const pugi::xml_node& root, const char* name) {
  std::vector<pugi::xml_node> out;
  for (auto x : root.select_nodes((std::string("//") + name).c_str())) out.push_back(x.node());
  return out;
}

// The summary heading (two boxed lines and an empty third paragraph, all centred, bold, 11 pt),
// then a note (bold, underlined, explicitly not struck through) and a copied paragraph with an
// insertion, as the result document holds them.
model::Document HeadingAndNote() {
  // No paragraph sign follows the "Page 3" text, so the note and the copied text share the third
  // paragraph, and the document has three paragraphs in all. The source path has four backslashes
  // in C++ so that the fixture parser receives two.
  const char* heading =
      "{align=center}[^b sz=22:C:\\\\docs\\\\source.docx]¶"
      "{align=center}[^b sz=22:This summary of changes has been prepared on 21.12.2001 at 14:05:09  with the help "
      "of the Mirabend 1.0]¶"
      "{align=center}[^b sz=22:Page 3   Editor   21.12.2001 14:05:09]"
      "Copied text with [+Editor@2001-12-21T14:05:09:an insertion] and [-Editor@2001-12-21T14:05:09:a deletion].¶";
  model::Document doc = model::ParseFixture(heading);
  // Both boxed paragraphs get the same line on four sides. The "between" border is left unset, and
  // the test checks that the writer does not add one.
  model::BorderLine line{.style = "single", .size = 4, .space = 1, .color = {.automatic = true}};
  for (int n : {0, 1}) {
    SetPara(doc, n, [&](model::ParaProps& p) {
      p.borders.top = p.borders.left = p.borders.bottom = p.borders.right = line;
    });
  }
  // One past the mark of the second paragraph is the first character of the third.
  model::Pos note_start = doc.main.NthParagraphEnd(1) + 1;
  std::u16string text = doc.main.Text(0, doc.main.Length());
  // The offset found in the text serves directly as a story position, because Text from 0 gives
  // one UTF-16 unit for each position. This needs "Copied" to appear in the fixture and nowhere
  // before the copied paragraph.
  model::Pos note_end = static_cast<model::Pos>(text.find(u"Copied"));
  SetChars(doc, note_start, note_end, [](model::CharProps& c) {
    c.underline = model::Underline::Single;
    // A stated false differs from a value left unset: it has to come out as w:strike with the
    // value 0, so that it can switch off a strike inherited from a style.
    c.strike = false;
  });
  return doc;
}

// Single properties are checked first and the whole body last. The first checks give precise
// messages and still guard the essentials when somebody rewrites the golden file with a wrong
// body.
TEST(Golden, HeadingAndNote) {
  model::Document doc = HeadingAndNote();
  auto parts = ooxml::BuildDocxParts(doc, FixedTime());
  auto xml = ParsePart(parts, "word/document.xml");
  auto paras = All(xml, "w:body/w:p");
  // Fatal on purpose, since the checks below index the paragraphs 0 to 2.
  ASSERT_EQ(paras.size(), 3u);

  for (int n : {0, 1}) {
    pugi::xml_node ppr = paras[static_cast<std::size_t>(n)].child("w:pPr");
    pugi::xml_node bdr = ppr.child("w:pBdr");
    ASSERT_TRUE(bdr) << "paragraph " << n << " has no box";
    EXPECT_EQ(ChildNames(bdr), (std::vector<std::string>{"w:top", "w:left", "w:bottom", "w:right"})) << n;
    EXPECT_FALSE(bdr.child("w:between")) << n;
    EXPECT_STREQ(ppr.child("w:jc").attribute("w:val").value(), "center");
    pugi::xml_node rpr = paras[static_cast<std::size_t>(n)].child("w:r").child("w:rPr");
    EXPECT_TRUE(rpr.child("w:b")) << n;
    EXPECT_STREQ(rpr.child("w:sz").attribute("w:val").value(), "22") << n;
  }
  pugi::xml_node third = paras[2];
  EXPECT_FALSE(third.child("w:pPr").child("w:pBdr"));
  EXPECT_STREQ(third.child("w:pPr").child("w:jc").attribute("w:val").value(), "center");
  pugi::xml_node note = third.child("w:r");
  EXPECT_STREQ(note.child("w:t").text().get(), "Page 3   Editor   21.12.2001 14:05:09");
  EXPECT_TRUE(note.child("w:rPr").child("w:b"));
  EXPECT_STREQ(note.child("w:rPr").child("w:u").attribute("w:val").value(), "single");
  EXPECT_STREQ(note.child("w:rPr").child("w:strike").attribute("w:val").value(), "0");
  // The note has three spaces in a row between its fields. Without xml:space="preserve" a consumer
  // may treat that white space as insignificant.
  EXPECT_STREQ(note.child("w:t").attribute("xml:space").value(), "preserve");

  // The whole body against the golden file (MIRABEND_UPDATE_GOLDENS=1 rewrites it).
  std::ostringstream body;
  // The body is printed again by pugixml with two-space indents, so the golden file records
  // elements, attributes and text and not the writer's own layout between elements.
  xml.child("w:document").child("w:body").print(body, "  ");
  std::string golden_path = std::string(MIRABEND_SOURCE_DIR) + "/tests/engine/ooxml/goldens/heading_note.xml";
  if (std::getenv("MIRABEND_UPDATE_GOLDENS")) {
    fs::create_directories(fs::path(golden_path).parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement. The
    // read below then sees the complete new file, and an updating run passes against what it has
    // just written.
    std::ofstream(golden_path) << body.str();
  }
  std::ifstream in(golden_path);
  ASSERT_TRUE(in) << golden_path << " missing; run with MIRABEND_UPDATE_GOLDENS=1";
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(body.str(), want.str());
}

// Child order inside each property element follows the schema sequences; Word refuses files
// that break them. The expected lists are the sequences' order.
TEST(Order, PropertyElementsFollowTheSchema) {
  // The fixture states properties in another order than the schema: strike comes before caps here
  // but after smallCaps in the expected list, and sz comes before font. A writer that followed the
  // order of the input would fail. The table after the paragraph supplies cells and rows for the
  // structural checks.
  model::Document doc = model::ParseFixture(
      "{style=Body align=both keepnext keeplines pagebreak nowidow indent=720,360,-360 before=120 after=240 num=1.0 "
      "outline=2 sect=continuous}[^cstyle=Strong b i strike caps smallcaps vanish u=double sz=24 font=Arial "
      "color=FF0000 hl=yellow super:x]¶[T[+Ann:a]¤b¤¦]end¶");
  // Borders, shading, a tab stop and contextual spacing are added in code, so that the one
  // paragraph exercises the whole expected sequence.
  SetPara(doc, 0, [](model::ParaProps& p) {
    p.borders.top = p.borders.bottom = model::BorderLine{.style = "single", .size = 4};
    p.shading = model::Shading{.val = "clear", .fill = {.rgb = 0xEEEEEE}};
    p.tabs.push_back({.pos = 1440, .align = model::TabAlign::Right, .leader = model::TabLeader::Dot});
    p.contextual_spacing = true;
  });
  // The mark's position is the end of the text. The mapping below runs to mark + 1 so that it
  // covers the text and the mark as well.
  model::Pos mark = doc.main.NthParagraphEnd(0);
  // A formatting change on the run and a paragraph change on its mark.
  doc.main.MapAttrs(0, mark + 1, [&](const model::AttrPtr& a) {
    auto pc = std::make_shared<model::PropertyChange>();
    pc->mark = {.kind = model::RevisionKind::Property, .author = "Ann", .date = kNow};
    // What the attributes belong to decides the kind of change. Old paragraph properties on the
    // mark lead to w:pPrChange, old character properties on the text lead to w:rPrChange. Both old
    // sets are empty, meaning that nothing was set before the change.
    if (a->mark)
      pc->old_para = std::make_shared<const model::ParaProps>();
    else
      pc->old_char = std::make_shared<const model::CharProps>();
    auto attrs = std::make_shared<model::Attributes>(*a);
    attrs->change = pc;
    return model::AttrPtr(attrs);
  });
  auto parts = ooxml::BuildDocxParts(doc, FixedTime());
  auto xml = ParsePart(parts, "word/document.xml");
  pugi::xml_node p = xml.select_node("//w:body/w:p").node();
  // The section properties stand inside the paragraph here because more content follows it, and
  // they come just before the change record, which closes the sequence.
  EXPECT_EQ(ChildNames(p.child("w:pPr")),
            (std::vector<std::string>{"w:pStyle", "w:keepNext", "w:keepLines", "w:pageBreakBefore", "w:widowControl",
                                      "w:numPr", "w:pBdr", "w:shd", "w:tabs", "w:spacing", "w:ind",
                                      "w:contextualSpacing", "w:jc", "w:outlineLvl", "w:sectPr", "w:pPrChange"}));
  // The fixture names just the break type, yet page size, margins and columns are expected with
  // it.
  EXPECT_EQ(ChildNames(p.child("w:pPr").child("w:sectPr")),
            (std::vector<std::string>{"w:type", "w:pgSz", "w:pgMar", "w:cols"}));
  EXPECT_EQ(ChildNames(p.child("w:r").child("w:rPr")),
            (std::vector<std::string>{"w:rStyle", "w:rFonts", "w:b", "w:i", "w:caps", "w:smallCaps", "w:strike",
                                      "w:vanish", "w:color", "w:sz", "w:highlight", "w:u", "w:vertAlign",
                                      "w:rPrChange"}));
  pugi::xml_node tbl = xml.select_node("//w:tbl").node();
  EXPECT_EQ(ChildNames(tbl), (std::vector<std::string>{"w:tblPr", "w:tblGrid", "w:tr"}));
  EXPECT_EQ(ChildNames(tbl.child("w:tr")), (std::vector<std::string>{"w:tc", "w:tc"}));
  // Besides the section ended by the first paragraph, the document's final section needs its own
  // w:sectPr, and that one must be the last child of the body.
  EXPECT_EQ(ChildNames(xml.child("w:document").child("w:body")).back(), "w:sectPr");
  // Every cell ends with a paragraph.
  for (pugi::xml_node tc : All(xml, "w:tc")) EXPECT_EQ(ChildNames(tc).back(), "w:p");
}

// The fixture holds the variants side by side: dated and undated, an empty author, a deletion
// around an insertion, a formatting change, an inserted paragraph mark and an inserted table row.
// Ids are first checked for uniqueness across parts, then single revisions are looked up by
// author.
TEST(Revisions, AuthorsDatesAndUniqueIds) {
  model::Document doc = model::ParseFixture(
      "a [+Ann@2001-12-21T14:05:09:ins] b [-Bob:del] c [+:anon] [-Cy@2002-02-02:[+Di@2002-01-01:both]]"
      "[~Ed@2003-03-03:[*fmt]]¶one[+Ann:¶]two¶[T[+Fay@2004-04-04:r¤¦]]¶");
  // A second part with a revision of its own. The note is put straight into the map with no
  // reference to it in the text, and word/footnotes.xml is still expected.
  doc.footnotes[1] = model::ParseFixtureStory("[+Gil@2005-05-05:note]¶");
  auto parts = ooxml::BuildDocxParts(doc, FixedTime());
  // One set serves both parts, so an id used in the document and again in the footnotes counts as
  // a duplicate.
  std::set<std::string> ids;
  int elements = 0;
  for (const char* part : {"word/document.xml", "word/footnotes.xml"}) {
    auto xml = ParsePart(parts, part);
    for (const char* name : {"w:ins", "w:del", "w:rPrChange", "w:pPrChange"}) {
      for (pugi::xml_node n : All(xml, name)) {
        ++elements;
        EXPECT_TRUE(n.attribute("w:author")) << name << " without w:author";
        std::string id = n.attribute("w:id").value();
        EXPECT_TRUE(ids.insert(id).second) << "id " << id << " used twice";
      }
    }
  }
  // A floor that keeps the loops from passing when they find nothing. Ann's text and paragraph
  // mark, Bob, the empty author, Cy, Di, Ed, Fay's text and row, and Gil already make ten.
  EXPECT_GE(elements, 10);
  auto xml = ParsePart(parts, "word/document.xml");
  // Gives the first match in the document, or a null node whose attributes read as empty. A
  // missing w:author also reads as an empty string, so it is the loop above that proves the
  // attribute is there for the authorless revision.
  auto by_author = [&](const char* name, const char* author) {
    for (pugi::xml_node n : All(xml, name))
      if (std::string(n.attribute("w:author").value()) == author) return n;
    return pugi::xml_node();
  };
  // Ann has two insertions, and the dated one must stay first in the fixture, because the inserted
  // paragraph mark after it has no date. The writer adds the Z; the fixture's date has none.
  EXPECT_STREQ(by_author("w:ins", "Ann").attribute("w:date").value(), "2001-12-21T14:05:09Z");
  EXPECT_FALSE(by_author("w:del", "Bob").attribute("w:date")) << "an undated revision gets no date";
  EXPECT_TRUE(by_author("w:ins", "")) << "an authorless revision keeps an empty w:author";
  // Deleted text is w:delText, also under an insertion; a deleted insertion nests w:del in w:ins.
  EXPECT_STREQ(by_author("w:del", "Bob").child("w:r").child("w:delText").text().get(), "del");
  // The fixture writes Cy's deletion around Di's insertion. In the XML the order is turned round:
  // w:ins is the outer element and w:del the inner one.
  EXPECT_TRUE(by_author("w:ins", "Di").child("w:del").child("w:r").child("w:delText"));
  EXPECT_TRUE(xml.select_node("//w:pPr/w:rPr/w:ins[@w:author='Ann']")) << "inserted paragraph mark";
  EXPECT_TRUE(xml.select_node("//w:trPr/w:ins[@w:author='Fay']")) << "inserted row";
  // The change record must hold a w:rPr of its own, which carries the formatting from before the
  // change.
  EXPECT_TRUE(xml.select_node("//w:rPr/w:rPrChange[@w:author='Ed']/w:rPr"));
}

TEST(Definitions, StylesWithTheirChainsAndUsedNumbering) {
  // The text refers to one paragraph style, one character style and one list instance. What the
  // writer puts into styles.xml and numbering.xml has to follow from these references.
  model::Document doc = model::ParseFixture("{style=Child num=7.0}text [^cstyle=Strong:x]¶");
  auto& defs = doc.MutableDefs();
  auto style = [&](const char* id, model::StyleType type, std::optional<std::string> based_on, bool is_default = false) {
    model::Style s;
    s.id = id;
    s.name = id;
    s.type = type;
    s.based_on = based_on;
    s.is_default = is_default;
    defs.styles.styles[id] = s;
  };
  // A chain of four: Child is based on Parent, Parent on Grand, Grand on Normal. The text names
  // Child alone, so the others reach the output only if the writer follows based_on to its end.
  // Unused hangs on Normal too, but nothing leads to it, so it must be left out.
  style("Normal", model::StyleType::Paragraph, std::nullopt, true);
  style("Grand", model::StyleType::Paragraph, "Normal");
  style("Parent", model::StyleType::Paragraph, "Grand");
  style("Child", model::StyleType::Paragraph, "Parent");
  style("Unused", model::StyleType::Paragraph, "Normal");
  defs.styles.default_rpr.size = 24;
  defs.styles.default_rpr.fonts.ascii = "Carlito";
  model::AbstractNum a;
  a.id = 3;
  a.levels.push_back({.ilvl = 0, .start = 1, .num_fmt = "decimal", .lvl_text = "%1."});
  // Two instances with a definition each: 7 points to 3 and 8 points to 4. The text uses 7, so
  // instance 8 must be dropped, and definition 4 with it. Definition 3 is expected under its own
  // id.
  defs.numbering.abstracts[3] = a;
  defs.numbering.abstracts[4] = model::AbstractNum{.id = 4};
  defs.numbering.nums[7] = {.id = 7, .abstract_id = 3};
  defs.numbering.nums[8] = {.id = 8, .abstract_id = 4};

  auto parts = ooxml::BuildDocxParts(doc, FixedTime());
  auto styles = ParsePart(parts, "word/styles.xml");
  std::set<std::string> ids;
  for (pugi::xml_node s : All(styles, "w:style")) ids.insert(s.attribute("w:styleId").value());
  // Strong was never defined above, but a run names it, so the writer has to supply an entry for
  // it.
  EXPECT_EQ(ids, (std::set<std::string>{"Normal", "Grand", "Parent", "Child", "Strong"}));
  EXPECT_STREQ(styles.select_node("//w:style[@w:styleId='Child']/w:basedOn").node().attribute("w:val").value(), "Parent");
  EXPECT_STREQ(styles.select_node("//w:docDefaults/w:rPrDefault/w:rPr/w:sz").node().attribute("w:val").value(), "24");
  EXPECT_EQ(ChildNames(styles.child("w:styles")).front(), "w:docDefaults");

  auto numbering = ParsePart(parts, "word/numbering.xml");
  EXPECT_EQ(All(numbering, "w:num").size(), 1u);
  EXPECT_TRUE(numbering.select_node("//w:abstractNum[@w:abstractNumId='3']/w:lvl[@w:ilvl='0']/w:lvlText[@w:val='%1.']"));
  EXPECT_FALSE(numbering.select_node("//w:abstractNum[@w:abstractNumId='4']"));
  // The schema wants the abstract definitions before the instances that refer to them.
  EXPECT_EQ(ChildNames(numbering.child("w:numbering")), (std::vector<std::string>{"w:abstractNum", "w:num"}));

  auto app = ParsePart(parts, "docProps/app.xml");
  EXPECT_STREQ(app.child("Properties").child("Application").text().get(), "Mirabend 1.0");
  auto core = ParsePart(parts, "docProps/core.xml");
  // The creation time is taken from the options, which is why the test can state it exactly.
  EXPECT_STREQ(core.select_node("//dcterms:created").node().text().get(), "2001-12-21T14:05:09Z");
}

// Stand-ins for font files: the writer and the reader do not look inside them.
std::shared_ptr<const std::string> FontBytes(char seed) {
  std::string s;
  for (int i = 0; i < 200; ++i) s += static_cast<char>(seed + i * 7);
  return std::make_shared<const std::string>(s);
}

TEST(Definitions, EmbeddedFontsAreWrittenObfuscatedAndReadBack) {
  model::Document doc = model::ParseFixture("text¶");
  auto& defs = doc.MutableDefs();
  // As read: the table names Mono's faces by relationships of the file it came from.
  defs.font_table_xml = std::string("<w:fonts xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                                    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                                    "<w:font w:name=\"Arial\"/><w:font w:name=\"Mono\"><w:pitch w:val=\"fixed\"/>"
                                    "<w:embedRegular r:id=\"rId7\" w:fontKey=\"{00000000-0000-0000-0000-000000000000}\"/>"
                                    "</w:font></w:fonts>");
  // Deliberately awkward input: the bold face comes before the regular one, and the third font has
  // no entry in the table above.
  defs.embedded_fonts = {{"Mono", true, false, FontBytes('b')},
                         {"Mono", false, false, FontBytes('r')},
                         {"Not In Table", false, true, FontBytes('i')}};

  auto parts = ooxml::BuildDocxParts(doc, FixedTime());
  auto table = ParsePart(parts, "word/fontTable.xml");
  pugi::xml_node mono = table.select_node("//w:font[@w:name='Mono']").node();
  // The w:embedRegular from the source file must be replaced, not doubled, since its rId7 means
  // nothing in the new package. The faces follow the schema's order, regular before bold, whatever
  // the order of the list.
  EXPECT_EQ(ChildNames(mono), (std::vector<std::string>{"w:pitch", "w:embedRegular", "w:embedBold"}));
  // A font that the table does not know gets an entry created for its embedded face.
  EXPECT_TRUE(table.select_node("//w:font[@w:name='Not In Table']/w:embedItalic"));
  auto rels = ParsePart(parts, "word/_rels/fontTable.xml.rels");
  const std::string types = *parts.Find("[Content_Types].xml");
  for (pugi::xml_node embed : {mono.child("w:embedRegular"), mono.child("w:embedBold")}) {
    std::string id = embed.attribute("r:id").value();
    pugi::xml_node rel = rels.select_node(("//Relationship[@Id='" + id + "']").c_str()).node();
    ASSERT_TRUE(rel) << id;
    const std::string name = "word/" + std::string(rel.attribute("Target").value());
    const std::string* written = parts.Find(name);
    ASSERT_NE(written, nullptr) << name;
    // The nodes are compared by identity to pick the matching input: entry 0 is the bold face,
    // entry 1 the regular one.
    const std::string& font = *(embed == mono.child("w:embedBold") ? defs.embedded_fonts[0] : defs.embedded_fonts[1]).data;
    // Obfuscated: the first 32 bytes changed, the rest as they were.
    ASSERT_EQ(written->size(), font.size());
    EXPECT_NE(written->substr(0, 32), font.substr(0, 32)) << name;
    EXPECT_EQ(written->substr(32), font.substr(32)) << name;
    EXPECT_NE(types.find("/" + name + "\" ContentType=\"application/vnd.openxmlformats-officedocument.obfuscatedFont"),
              std::string::npos)
        << name;
  }

  auto read = ooxml::ReadDocxBytes(ooxml::WriteDocxBytes(doc, FixedTime()), "out.docx");
  ASSERT_TRUE(read.ok()) << read.error->ToString();
  // The message is evaluated only if the check fails, that is, when there is at least one
  // diagnostic, so index 0 exists.
  EXPECT_TRUE(read.diagnostics.empty()) << read.diagnostics[0].ToString();
  // The faces come back in the order of the written table: regular, then bold, then the font that
  // was appended. That is entry 1, entry 0 and entry 2 of the input.
  std::vector<model::EmbeddedFont> expected = {defs.embedded_fonts[1], defs.embedded_fonts[0], defs.embedded_fonts[2]};
  EXPECT_TRUE(read.document->defs->embedded_fonts == expected);
}

TEST(Objects, PartsTravelWithTheirRelationships) {
  model::Document doc = model::ParseFixture("picture: x¶");
  auto obj = std::make_shared<model::ObjectData>();
  // 914400 EMU make one inch, the same size as the extent in the XML below.
  obj->width_emu = obj->height_emu = 914400;
  obj->xml =
      "<w:drawing><wp:inline><wp:extent cx=\"914400\" cy=\"914400\"/><wp:docPr id=\"1\" name=\"p\"/><a:graphic>"
      "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic><pic:nvPicPr>"
      "<pic:cNvPr id=\"0\" name=\"p\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rId9\"/>"
      "</pic:blipFill><pic:spPr/></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>";
  // The key must equal the r:embed value in the XML, since that is what ties the drawing to its
  // data. The length 14 counts the thirteen characters and the literal's closing zero, so a null
  // byte has to survive the round trip too.
  obj->parts["rId9"] = {"/word/media/image1.png", "image/png", std::string("\x89PNG\r\n\x1a\n fake", 14)};
  // The last position is the paragraph mark, so Length() - 2 is the "x" that the picture replaces.
  model::Pos x = doc.main.Length() - 2;
  // Copied before the erase, because afterwards position x holds the paragraph mark.
  auto attrs = std::make_shared<model::Attributes>(*doc.main.AttrsAt(x));
  attrs->object = obj;
  doc.main.Erase(x, x + 1);
  doc.main.Insert(x, model::Story(std::u16string(1, model::kObjectChar), attrs));
  doc.main.Insert(x, model::Story(std::u16string(1, model::kObjectChar), attrs));  // the same picture twice

  auto parts = ooxml::BuildDocxParts(doc, FixedTime());
  ASSERT_NE(parts.Find("word/media/image1.png"), nullptr);
  auto rels = ParsePart(parts, "word/_rels/document.xml.rels");
  auto xml = ParsePart(parts, "word/document.xml");
  // The writer hands out its own relationship ids, so the test follows whatever id it finds and
  // does not expect rId9.
  std::string embed = xml.select_node("//a:blip").node().attribute("r:embed").value();
  pugi::xml_node rel = rels.select_node(("//Relationship[@Id='" + embed + "']").c_str()).node();
  ASSERT_TRUE(rel) << "r:embed " << embed << " names no relationship";
  // Targets are relative to the folder of the document part, so the "word/" of the part name is
  // missing here.
  EXPECT_STREQ(rel.attribute("Target").value(), "media/image1.png");
  EXPECT_STREQ(rel.attribute("Type").value(), "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image");
  // Two drawings never share an id, or Word asks to repair the file.
  auto docprs = All(xml, "wp:docPr");
  ASSERT_EQ(docprs.size(), 2u);
  EXPECT_STRNE(docprs[0].attribute("id").value(), docprs[1].attribute("id").value());
  EXPECT_EQ(All(rels, "Relationship").size(), 3u) << "styles, settings and one image for both copies";
  auto types = ParsePart(parts, "[Content_Types].xml");
  EXPECT_TRUE(types.select_node("//Override[@PartName='/word/media/image1.png'][@ContentType='image/png']"));

  auto back = ooxml::ReadDocxBytes(ooxml::WriteDocxBytes(doc), "objects");
  ASSERT_TRUE(back.ok()) << back.error->ToString();
  const auto& read = back.document->main;
  const model::ObjectData* got = nullptr;
  // Both copies of the picture carry the same data, so it does not matter that the loop keeps the
  // last one.
  for (model::Pos p = 0; p < read.Length(); ++p)
    if (read.AttrsAt(p)->object) got = read.AttrsAt(p)->object.get();
  ASSERT_NE(got, nullptr);
  ASSERT_EQ(got->parts.size(), 1u);
  EXPECT_EQ(got->parts.begin()->second.bytes, obj->parts["rId9"].bytes);
}

// Gives each test an empty folder of its own. The process id and the test name in its path keep
// parallel runs apart, and SetUp clears anything an aborted run may have left under the same name.
class FileWriting : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("mirabend-writer-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Lists files and folders directly inside the folder, in no particular order. The tests compare
  // it with a single name, which shows that the expected entry is there and that nothing else is.
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    return out;
  }
  fs::path dir_;
};

TEST_F(FileWriting, NewFileThenRefusesToReplaceUnlessAsked) {
  model::Document first = model::ParseFixture("first¶");
  model::Document second = model::ParseFixture("second¶");
  std::string path = (dir_ / "out.docx").string();
  // An empty optional means success; otherwise it holds the error.
  ASSERT_EQ(ooxml::WriteDocx(first, path), std::nullopt);
  auto err = ooxml::WriteDocx(second, path);
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(err->ToString(), path + ": file exists; not replaced");
  // The refusal alone is not enough: the file is read again to show that the first document is
  // still there and complete.
  auto kept = ooxml::ReadDocx(path);
  ASSERT_TRUE(kept.ok());
  EXPECT_NE(model::Dump(*kept.document).find("first"), std::string::npos);

  ooxml::WriteOptions replace;
  replace.replace_existing = true;
  ASSERT_EQ(ooxml::WriteDocx(second, path, replace), std::nullopt);
  auto replaced = ooxml::ReadDocx(path);
  ASSERT_TRUE(replaced.ok());
  EXPECT_NE(model::Dump(*replaced.document).find("second"), std::string::npos);
  EXPECT_EQ(Files(), std::vector<std::string>{"out.docx"}) << "a temporary file was left behind";
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::owner_read, fs::perms::owner_read);
}

TEST_F(FileWriting, FailuresNameTheFileAndLeaveNothing) {
  model::Document doc = model::ParseFixture("x¶");
  // The parent folder does not exist, and the writer is expected to report that and not to create
  // it. The error carries the path exactly as it was given.
  std::string missing = (dir_ / "no-such-folder" / "out.docx").string();
  auto err = ooxml::WriteDocx(doc, missing);
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(err->file, missing);
  EXPECT_NE(err->ToString().find(missing + ": "), std::string::npos);
  // A directory in the way of the name is "exists" too, and is left alone.
  fs::create_directories(dir_ / "taken.docx");
  ASSERT_TRUE(ooxml::WriteDocx(doc, (dir_ / "taken.docx").string()).has_value());
  EXPECT_TRUE(fs::is_directory(dir_ / "taken.docx"));
  // After both failures just the folder made by the test remains, so neither attempt left a
  // partial or temporary file.
  EXPECT_EQ(Files(), std::vector<std::string>{"taken.docx"});
}

}  // namespace

namespace {

// Gives the cell and row marks of a two-row table merges, widths, a header row and a grid.
TEST(Tables, GridWidthsMergesAndHeaderRowsTravel) {
  // Two rows of two cells: a and b, then c and d. The mapping below reaches the cell marks in that
  // order, so the counter gives them the numbers 0 to 3.
  model::Document doc = model::ParseFixture("[Ta¤b¤¦c¤d¤¦]after¶");
  // One object is shared by both rows. That both rows point to the same table properties is what
  // makes them one table, and the last check expects the reader to restore this sharing.
  auto table = std::make_shared<model::TableProps>();
  table->grid = {2000, 3000};
  table->width = 5000;
  table->width_type = "dxa";
  table->jc = model::Justification::Center;
  int cell = 0, row = 0;
  doc.main.MapAttrs(0, doc.main.Length(), [&](const model::AttrPtr& a) {
    // Paragraph marks and plain text keep their attributes object as it is; only cell and row
    // marks are rebuilt.
    if (!a->mark || a->mark->kind == model::MarkKind::Paragraph) return a;
    auto mark = std::make_shared<model::MarkProps>(*a->mark);
    if (mark->kind == model::MarkKind::Cell) {
      auto cp = std::make_shared<model::CellProps>(mark->cell ? *mark->cell : model::CellProps{});
      // Even numbers are the first column and odd ones the second, so the widths agree with the
      // grid of 2000 and 3000.
      cp->width = cell % 2 == 0 ? 2000 : 3000;
      cp->width_type = "dxa";
      // Cells 0 and 2 are a and c, one above the other in the first column. The upper one starts
      // the vertical merge and the lower one continues it.
      if (cell == 0) cp->v_merge = model::VMerge::Restart;
      if (cell == 2) cp->v_merge = model::VMerge::Continue;
      ++cell;
      mark->cell = cp;
    } else {
      auto rp = std::make_shared<model::RowProps>(mark->row ? *mark->row : model::RowProps{});
      rp->table = table;
      rp->header = row == 0;
      rp->height = 400;
      rp->height_rule = "atLeast";
      ++row;
      mark->row = rp;
    }
    auto attrs = std::make_shared<model::Attributes>(*a);
    attrs->mark = mark;
    return model::AttrPtr(attrs);
  });
  // The numbering above holds only if the function ran once for each of the four cell marks, so
  // the test stops here if it did not.
  ASSERT_EQ(cell, 4);

  auto parts = ooxml::BuildDocxParts(doc, FixedTime());
  auto xml = ParsePart(parts, "word/document.xml");
  auto cols = All(xml, "w:tblGrid/w:gridCol");
  ASSERT_EQ(cols.size(), 2u);
  EXPECT_STREQ(cols[1].attribute("w:w").value(), "3000");
  EXPECT_EQ(All(xml, "w:tbl").size(), 1u) << "both rows belong to one table";
  EXPECT_TRUE(xml.select_node("//w:tr[1]/w:trPr/w:tblHeader"));
  EXPECT_FALSE(xml.select_node("//w:tr[2]/w:trPr/w:tblHeader"));
  EXPECT_STREQ(xml.select_node("//w:tr[1]/w:tc[1]/w:tcPr/w:vMerge").node().attribute("w:val").value(), "restart");
  // Just the element's presence is checked, because w:vMerge without a value already means
  // "continue".
  EXPECT_TRUE(xml.select_node("//w:tr[2]/w:tc[1]/w:tcPr/w:vMerge"));
  EXPECT_STREQ(xml.select_node("//w:tr[1]/w:trPr/w:trHeight").node().attribute("w:hRule").value(), "atLeast");
  EXPECT_STREQ(xml.select_node("//w:tblPr/w:jc").node().attribute("w:val").value(), "center");

  auto back = ooxml::ReadDocxBytes(ooxml::WriteDocxBytes(doc), "tables");
  ASSERT_TRUE(back.ok());
  std::vector<model::CellProps> cells;
  std::vector<model::RowProps> rows;
  const model::Story& s = back.document->main;
  for (model::Pos p = 0; p < s.Length(); ++p) {
    const auto& a = *s.AttrsAt(p);
    if (a.mark && a.mark->kind == model::MarkKind::Cell && a.mark->cell) cells.push_back(*a.mark->cell);
    if (a.mark && a.mark->kind == model::MarkKind::Row && a.mark->row) rows.push_back(*a.mark->row);
  }
  ASSERT_EQ(cells.size(), 4u);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(cells[0].v_merge, model::VMerge::Restart);
  EXPECT_EQ(cells[2].v_merge, model::VMerge::Continue);
  EXPECT_EQ(cells[3].width, 3000);
  EXPECT_TRUE(rows[0].header);
  EXPECT_FALSE(rows[1].header);
  ASSERT_TRUE(rows[0].table);
  EXPECT_EQ(rows[0].table->grid, (std::vector<model::Twips>{2000, 3000}));
  // This compares the pointers, not the contents: equal but separate properties would fail.
  EXPECT_EQ(rows[0].table, rows[1].table) << "read back as one table";
}

TEST(Tables, BordersAndCellMarginsStatedAsTypesAreWrittenAndReadBack) {
  // Borders and cell margins made in code, not read from a file: written from the types, read
  // back the same.
  model::Document doc = model::ParseFixture("[Ta¤¦]after¶");
  // One line has a stated colour and the other the automatic one, so both ways of writing a colour
  // are covered.
  const model::BorderLine single{.style = "single", .size = 8, .space = 0, .color = {.rgb = 0xFF0000}};
  const model::BorderLine dbl{.style = "double", .size = 4, .space = 1, .color = {.automatic = true}};
  auto table = std::make_shared<model::TableProps>();
  table->grid = {3000};
  // Three edges are set and the rest stay empty. The comparison after reading covers the whole
  // structure, so an edge that the writer or the reader invented would fail the test.
  table->borders = {.top = single, .left = single, .inside_h = dbl};
  // The top margin is a stated zero, which has to come back as a stated value.
  table->cell_margins = {.top = 0, .left = 55, .bottom = 30, .right = 55};
  model::CellProps cell_props;
  cell_props.borders = {.bottom = dbl};
  // The cell states its left margin alone. The others must not be written for it, since a margin
  // on the cell would override the table's, such as the 55 on the right.
  cell_props.margins = {.left = 300};
  doc.main.MapAttrs(0, doc.main.Length(), [&](const model::AttrPtr& a) {
    if (!a->mark || a->mark->kind == model::MarkKind::Paragraph) return a;
    auto mark = std::make_shared<model::MarkProps>(*a->mark);
    if (mark->kind == model::MarkKind::Cell) {
      mark->cell = std::make_shared<const model::CellProps>(cell_props);
    } else {
      auto rp = std::make_shared<model::RowProps>(mark->row ? *mark->row : model::RowProps{});
      rp->table = table;
      mark->row = rp;
    }
    auto attrs = std::make_shared<model::Attributes>(*a);
    attrs->mark = mark;
    return model::AttrPtr(attrs);
  });
  auto parts = ooxml::BuildDocxParts(doc, FixedTime());
  auto xml = ParsePart(parts, "word/document.xml");
  auto top = xml.select_node("//w:tblPr/w:tblBorders/w:top").node();
  EXPECT_STREQ(top.attribute("w:val").value(), "single");
  EXPECT_STREQ(top.attribute("w:color").value(), "FF0000");
  EXPECT_TRUE(xml.select_node("//w:tcPr/w:tcBorders/w:bottom"));
  EXPECT_STREQ(xml.select_node("//w:tblPr/w:tblCellMar/w:left").node().attribute("w:w").value(), "55");
  EXPECT_STREQ(xml.select_node("//w:tcPr/w:tcMar/w:left").node().attribute("w:w").value(), "300");
  EXPECT_FALSE(xml.select_node("//w:tcPr/w:tcMar/w:right"));

  auto back = ooxml::ReadDocxBytes(ooxml::WriteDocxBytes(doc), "borders");
  ASSERT_TRUE(back.ok());
  const model::Story& s = back.document->main;
  // The comparisons sit inside conditions, so the flags make sure that at least one cell and one
  // row were really compared.
  bool cell_seen = false, row_seen = false;
  for (model::Pos p = 0; p < s.Length(); ++p) {
    const auto& a = *s.AttrsAt(p);
    if (!a.mark) continue;
    if (a.mark->kind == model::MarkKind::Cell && a.mark->cell) {
      EXPECT_EQ(a.mark->cell->borders, cell_props.borders);
      EXPECT_EQ(a.mark->cell->margins, cell_props.margins);
      cell_seen = true;
    }
    if (a.mark->kind == model::MarkKind::Row && a.mark->row && a.mark->row->table) {
      EXPECT_EQ(a.mark->row->table->borders, table->borders);
      EXPECT_EQ(a.mark->row->table->cell_margins, table->cell_margins);
      row_seen = true;
    }
  }
  EXPECT_TRUE(cell_seen && row_seen);
}

}  // namespace

namespace {

// Parts are deflated side by side, the large ones in pieces: the package is the same, byte for
// byte, with one thread or many, and reads back whole.
TEST(Package, TheSameBytesWithAnyNumberOfThreads) {
  // The text has to be large enough for the main part to be split: 6000 paragraphs pass the
  // 786,432 bytes asked for below if each takes about 132 bytes of XML.
  std::string text;
  for (int i = 0; i < 6000; ++i)
    text += "Paragraph " + std::to_string(i) + " with [+Alice@2001-12-21T14:05:09:some inserted words] in it¶";
  model::Document doc = model::ParseFixture(text);
  // A second large part next to the main one: its 300,000 bytes exceed one piece of 256 * 1024 =
  // 262,144.
  doc.MutableDefs().kept_parts["/word/media/image9.EMF"] = {"/word/media/image9.EMF", "", std::string(300000, 'e')};
  const ooxml::DocxParts parts = ooxml::BuildDocxParts(doc, FixedTime());
  ASSERT_GT(parts.Find("word/document.xml")->size(), 3u * 256 * 1024);  // several pieces
  std::string one, many;
  engine::SetJobs(1);
  one = ooxml::WriteDocxBytes(doc, FixedTime());
  engine::SetJobs(7);
  many = ooxml::WriteDocxBytes(doc, FixedTime());
  // The job count is a setting of the whole process, so it is put back to 0 for the tests that run
  // later.
  engine::SetJobs(0);
  EXPECT_EQ(one, many);

  const fs::path file = fs::temp_directory_path() / ("mirabend-jobs-" + std::to_string(::getpid()) + ".docx");
  std::ofstream(file, std::ios::binary) << many;
  ooxml::ReadResult back = ooxml::ReadDocx(file.string());
  // Removed before the assertion, because a failed ASSERT leaves the test at once and the file
  // would stay behind.
  fs::remove(file);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.document->main.Text(0, back.document->main.Length()), doc.main.Text(0, doc.main.Length()));
}

TEST(Package, EveryPartHasAContentType) {
  model::Document doc = model::ParseFixture("x¶");
  // The kept part has no content type and an extension in capitals. The writer has to derive the
  // type from the extension without regard to case, while the part itself keeps its name as it is.
  doc.MutableDefs().kept_parts["/word/media/image9.EMF"] = {"/word/media/image9.EMF", "", "emf bytes"};
  auto parts = ooxml::BuildDocxParts(doc, FixedTime());
  ASSERT_NE(parts.Find("word/media/image9.EMF"), nullptr);
  auto types = ParsePart(parts, "[Content_Types].xml");
  EXPECT_TRUE(types.select_node("//Default[@Extension='emf'][@ContentType='image/x-emf']"));
  // The content types come first in the list of parts, ahead of the parts they describe.
  EXPECT_EQ(parts.parts.front().first, "[Content_Types].xml");
}

}  // namespace

namespace {

// Marks the model should never hold (cell marks outside tables, rows without cells, depths that
// jump) still give a document whose structure Word accepts.
TEST(Structure, OddMarksStillGiveValidTables) {
  using model::MarkKind;
  // Each pair is a mark's kind and its table depth, where 0 means outside any table. The documents
  // are put together by hand so that they can hold combinations that break the model's rules.
  struct Odd {
    const char* name;
    std::vector<std::pair<MarkKind, int>> marks;  // one paragraph "x" before each mark
  };
  // In depth_jump the marks go straight to depth 2 with nothing at depth 1, so the writer has to
  // make up the outer level. The last case ends with a row mark, with no paragraph after the
  // table.
  const Odd cases[] = {
      {"cell_outside_table", {{MarkKind::Cell, 0}, {MarkKind::Paragraph, 0}}},
      {"row_without_cells", {{MarkKind::Row, 1}, {MarkKind::Paragraph, 0}}},
      {"depth_jump", {{MarkKind::Paragraph, 2}, {MarkKind::Cell, 2}, {MarkKind::Row, 2}, {MarkKind::Paragraph, 0}}},
      {"cell_without_row", {{MarkKind::Cell, 1}, {MarkKind::Paragraph, 0}}},
      {"table_at_the_end", {{MarkKind::Cell, 1}, {MarkKind::Row, 1}}},
  };
  for (const Odd& c : cases) {
    SCOPED_TRACE(c.name);
    model::Document doc;
    auto plain = std::make_shared<model::Attributes>();
    // The mark's attributes are copied from these, so text and marks alike have character
    // properties that are present but empty.
    plain->props = std::make_shared<const model::CharProps>();
    for (auto [kind, depth] : c.marks) {
      doc.main.Append(u"x", plain);
      auto mark = std::make_shared<model::MarkProps>();
      mark->kind = kind;
      mark->table_depth = depth;
      mark->para = std::make_shared<const model::ParaProps>();
      auto a = std::make_shared<model::Attributes>(*plain);
      a->mark = mark;
      // The character has to suit the kind of mark: a carriage return ends a paragraph, while
      // cells and rows both end with the bell character and are told apart by the kind.
      doc.main.Append(kind == MarkKind::Paragraph ? u"\r" : u"\a", a);
    }
    auto parts = ooxml::BuildDocxParts(doc, FixedTime());
    auto xml = ParsePart(parts, "word/document.xml");
    for (pugi::xml_node tc : All(xml, "w:tc")) {
      // Fatal, because back() on an empty list in the next check would be undefined behaviour.
      ASSERT_FALSE(ChildNames(tc).empty());
      EXPECT_EQ(ChildNames(tc).back(), "w:p");
    }
    for (pugi::xml_node tr : All(xml, "w:tr")) EXPECT_TRUE(tr.child("w:tc"));
    std::vector<std::string> body = ChildNames(xml.child("w:document").child("w:body"));
    ASSERT_GE(body.size(), 2u);
    EXPECT_EQ(body.back(), "w:sectPr");
    // A paragraph must stand between the last table and the section properties. In the case that
    // ends with a table, the writer has to add it.
    EXPECT_EQ(body[body.size() - 2], "w:p");
    auto back = ooxml::ReadDocxBytes(ooxml::WriteDocxBytes(doc), c.name);
    EXPECT_TRUE(back.ok());
  }
}

}  // namespace

namespace {

// The OLE element finds its picture through ShapeID, which repeats the id of the shape. Writing
// the object twice therefore needs a fresh id for each copy, changed in both places together.
TEST(Objects, CopiesOfAnOleObjectKeepTheirShapesApart) {
  model::Document doc = model::ParseFixture("x¶");
  auto obj = std::make_shared<model::ObjectData>();
  obj->xml =
      "<w:object><v:shape id=\"_x0000_i1025\" type=\"#_x0000_t75\" style=\"width:10pt;height:10pt\">"
      "<v:imagedata r:id=\"rId3\" o:title=\"\"/></v:shape>"
      "<o:OLEObject Type=\"Embed\" ProgID=\"Equation.3\" ShapeID=\"_x0000_i1025\" DrawAspect=\"Content\" "
      "ObjectID=\"_1\" r:id=\"rId4\"/></w:object>";
  // The object needs two parts, the preview picture and the embedded data, each under the
  // relationship id that the XML uses for it.
  obj->parts["rId3"] = {"/word/media/image1.wmf", "image/x-wmf", "wmf"};
  obj->parts["rId4"] = {"/word/embeddings/oleObject1.bin", "application/vnd.openxmlformats-officedocument.oleObject", "ole"};
  auto attrs = std::make_shared<model::Attributes>(*doc.main.AttrsAt(0));
  attrs->object = obj;
  doc.main.Erase(0, 1);
  // Both insertions use the same attributes, so two characters share one object.
  for (int k = 0; k < 2; ++k) doc.main.Insert(0, model::Story(std::u16string(1, model::kObjectChar), attrs));

  auto parts = ooxml::BuildDocxParts(doc, FixedTime());
  auto xml = ParsePart(parts, "word/document.xml");
  auto shapes = All(xml, "v:shape");
  auto oles = All(xml, "o:OLEObject");
  ASSERT_EQ(shapes.size(), 2u);
  ASSERT_EQ(oles.size(), 2u);
  EXPECT_STRNE(shapes[0].attribute("id").value(), shapes[1].attribute("id").value());
  // Each copy's OLE element must name the shape of its own copy; distinct ids alone would not show
  // that.
  for (int k = 0; k < 2; ++k)
    EXPECT_STREQ(oles[static_cast<std::size_t>(k)].attribute("ShapeID").value(), shapes[static_cast<std::size_t>(k)].attribute("id").value());
  auto rels = ParsePart(parts, "word/_rels/document.xml.rels");
  std::string ole_rel = oles[0].attribute("r:id").value();
  EXPECT_STREQ(rels.select_node(("//Relationship[@Id='" + ole_rel + "']").c_str()).node().attribute("Type").value(),
               "http://schemas.openxmlformats.org/officeDocument/2006/relationships/oleObject");
  EXPECT_NE(parts.Find("word/embeddings/oleObject1.bin"), nullptr);
}

}  // namespace

namespace {

// The body's text does not use the Header style; only the XML of the kept header names it. The
// writer must therefore look into the header for style names, or the header would refer to a style
// missing from the package.
TEST(Sections, HeadersTravelWithTheStylesTheyName) {
  model::Document doc = model::ParseFixture("{style=Body}x¶");
  auto& defs = doc.MutableDefs();
  for (const char* id : {"Header", "Unused"}) {
    model::Style s;
    s.id = s.name = id;
    defs.styles.styles[id] = s;
  }
  defs.kept_parts["/word/header1.xml"] = {
      "/word/header1.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml",
      "<?xml version=\"1.0\"?><w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
      "<w:p><w:pPr><w:pStyle w:val=\"Header\"/></w:pPr><w:ins w:id=\"1\" w:author=\"A\"><w:r><w:t>head</w:t></w:r>"
      "</w:ins></w:p></w:hdr>"};
  SetPara(doc, 0, [](model::ParaProps& p) {
    auto s = std::make_shared<model::SectionProps>();
    // The section names its header by part name. The relationship id in w:headerReference is made
    // by the writer, so the test follows it to the target.
    s->headers.push_back({"default", "/word/header1.xml"});
    s->landscape = true;
    s->page_width = 15840;
    s->page_height = 12240;
    p.section = s;
  });
  auto parts = ooxml::BuildDocxParts(doc, FixedTime());
  auto xml = ParsePart(parts, "word/document.xml");
  // The only paragraph is also the last, so its section is written as the body's own w:sectPr and
  // not inside the paragraph's properties.
  pugi::xml_node ref = xml.select_node("//w:body/w:sectPr/w:headerReference").node();
  ASSERT_TRUE(ref);
  EXPECT_STREQ(ref.attribute("w:type").value(), "default");
  auto rels = ParsePart(parts, "word/_rels/document.xml.rels");
  pugi::xml_node rel = rels.select_node(("//Relationship[@Id='" + std::string(ref.attribute("r:id").value()) + "']").c_str()).node();
  EXPECT_STREQ(rel.attribute("Target").value(), "header1.xml");
  EXPECT_STREQ(xml.select_node("//w:sectPr/w:pgSz").node().attribute("w:orient").value(), "landscape");
  auto styles = ParsePart(parts, "word/styles.xml");
  EXPECT_TRUE(styles.select_node("//w:style[@w:styleId='Header']"));
  EXPECT_FALSE(styles.select_node("//w:style[@w:styleId='Unused']"));
  // The header's revision id is renumbered among the document's.
  auto header = ParsePart(parts, "word/header1.xml");
  EXPECT_TRUE(header.select_node("//w:ins[@w:author='A']"));
}

}  // namespace

namespace {

// What the model carries through from a file as read (here latent styles) is written as XML
// whatever it holds: bytes that are not UTF-8 and characters XML does not allow do not go out,
// so the written package reads back without a word about them.
TEST(PassThrough, NeverWritesWhatIsNotXml) {
  model::Document doc = model::ParseFixture("Text¶");
  // Three kinds of bad content: the bytes ED A0 80 would encode a surrogate, which UTF-8 forbids;
  // &#1; is a reference to a control character that XML 1.0 does not allow; and the byte FF occurs
  // nowhere in UTF-8, here inside an attribute value.
  doc.MutableDefs().styles.latent_styles_xml =
      "<w:latentStyles w:count=\"1\">\xED\xA0\x80&#1;<w:lsdException w:name=\"a\xFF\"/></w:latentStyles>";
  const std::string bytes = ooxml::WriteDocxBytes(doc, FixedTime());
  auto back = ooxml::ReadDocxBytes(bytes, "written.docx");
  ASSERT_TRUE(back.ok()) << back.error->ToString();
  // Diagnostics name parts with a leading slash. Just those about the styles matter here, as that
  // is where the latent styles are written.
  for (const auto& d : back.diagnostics) EXPECT_NE(d.part, "/word/styles.xml") << d.message;
}

// The main part is deflated while it is written; the package must be the one made from the
// part written whole, also where the streamed part cannot be used (the root would declare too
// few namespaces, the text needs mending) and the part is written again.
TEST(Package, TheMainPartDeflatedAsWrittenGivesTheSameBytes) {
  auto with_object = [](const std::string& xml) {
    auto a = std::make_shared<model::Attributes>();
    a->props = std::make_shared<model::CharProps>();
    auto object = std::make_shared<model::ObjectData>();
    object->xml = xml;
    a->object = object;
    model::Story s(u"x", std::make_shared<model::Attributes>(*a));
    s.Append(std::u16string(1, model::kObjectChar), a);
    // The attributes for the paragraph mark are borrowed from a parsed empty paragraph, so the
    // story ends in a proper mark.
    s.Append(u"\r", model::ParseFixture("¶").main.AttrsAt(0));
    return s;
  };
  struct Case {
    const char* name;
    int paragraphs;
    // Runs after the generated paragraphs are parsed, so a case can place its special content
    // before them, after them or in a footnote.
    std::function<void(model::Document&)> add;
  } cases[] = {
      {"several batches of pieces", 30000, [](model::Document&) {}},
      {"a note's object with a prefix of its own", 200,
       [&](model::Document& d) { d.footnotes[1] = with_object("<w:pict><zz:shape xmlns:zz=\"urn:zz\"/></w:pict>"); }},
      {"a character XML cannot carry", 200,
       [&](model::Document& d) { d.main.Insert(0, with_object("<w:pict><w:t>a\x01b</w:t></w:pict>")); }},
      {"a character XML cannot carry after several batches", 30000,
       [&](model::Document& d) { d.main.Append(with_object("<w:pict><w:t>a\x01b</w:t></w:pict>")); }},
  };
  for (const Case& c : cases) {
    std::string text;
    for (int i = 0; i < c.paragraphs; ++i)
      text += "Paragraph " + std::to_string(i) + " with [+Alice@2001-12-21T14:05:09:some inserted words] in it¶";
    model::Document doc = model::ParseFixture(text);
    c.add(doc);
    std::vector<ooxml::OutPart> whole;
    // The loop binds to a member of the temporary returned by BuildDocxParts, which keeps the
    // temporary alive until the loop ends.
    for (auto& [name, bytes] : ooxml::BuildDocxParts(doc, FixedTime()).parts) whole.push_back({name, "", bytes, {}});
    if (c.paragraphs > 1000) {  // more pieces than one batch deflates side by side
      EXPECT_GT(ooxml::BuildDocxParts(doc, FixedTime()).Find("word/document.xml")->size(), 17u * 256 * 1024);
    }
    // The expected package is zipped from finished parts, without the streaming path. The
    // compression level must be the one used by WriteDocxBytes below, or the deflated bytes would
    // differ.
    const std::string expected = ooxml::ZipParts(whole, FixedTime().compression_level);
    // One thread deflates as it writes; more hand batches to the others while the writer goes on.
    for (int jobs : {1, 4}) {
      engine::SetJobs(jobs);
      EXPECT_EQ(ooxml::WriteDocxBytes(doc, FixedTime()), expected) << c.name << ", jobs " << jobs;
    }
    engine::SetJobs(0);
  }
}

// Text is escaped and looked over several characters at a time: what stands at the edges of
// those steps (markup, spaces in pairs, characters beyond ASCII) is written as it is elsewhere.
TEST(Text, EscapedAndSpacesKeptAcrossEveryPosition) {
  struct Case {
    // The two texts differ in one case: U+FFFE is not an XML character and comes back as U+FFFD.
    // The offsets are chosen around multiples of eight: in the first case the two spaces are
    // characters 7 and 8, and in "0123456&89" the ampersand is character 7.
    std::u16string text, expected;  // as written, as read back
    // Set for a space at the start or end and for two in a row. Single spaces inside the text do
    // not need the attribute, and the writer is expected to leave it out.
    bool preserve;
  } cases[] = {
      {u"abcdefg  hijklmno", u"abcdefg  hijklmno", true},  // a pair across the first eight
      {u"abcdefgh ij k lmnopq", u"abcdefgh ij k lmnopq", false},
      {u"abcdefghijklmno ", u"abcdefghijklmno ", true},
      {u" abcdefghijklmnop", u" abcdefghijklmnop", true},
      {u"abcdefghijklmnopqrstuvw  ", u"abcdefghijklmnopqrstuvw  ", true},
      {u"0123456&89<bcdef>\"hij\u00e9klmn\u4e2d\U0001F600xyz", u"0123456&89<bcdef>\"hij\u00e9klmn\u4e2d\U0001F600xyz",
       false},
      {u"0123456\uFFFE89abcdef\u007Fxyz", u"0123456\uFFFD89abcdef\u007Fxyz", false},
      {std::u16string(300, u'a') + u"&" + std::u16string(130, u'b'), std::u16string(300, u'a') + u"&" + std::u16string(130, u'b'),
       false},
  };
  for (const Case& c : cases) {
    model::Document doc = model::ParseFixture("\u00b6");
    // The story is built directly from UTF-16 and not through the fixture parser, so no character
    // of the text can be taken for fixture syntax.
    model::Story story(c.text + u"\r", doc.main.AttrsAt(0));
    doc.main = story;
    auto xml = ParsePart(ooxml::BuildDocxParts(doc, FixedTime()), "word/document.xml");
    auto texts = All(xml, "w:t");
    ASSERT_EQ(texts.size(), 1u);
    std::u16string back;
    for (const char32_t ch : pugi::as_wide(texts[0].text().get())) {
      // Where wide characters have 32 bits, a character beyond U+FFFF arrives as one value and
      // must be split to compare with UTF-16. For U+1F600 the remainder is 0xF600: its upper bits
      // give 0xD800 + 0x3D = 0xD83D, its lower ten give 0xDC00 + 0x200 = 0xDE00.
      if (ch >= 0x10000) {
        back += static_cast<char16_t>(0xD800 + ((ch - 0x10000) >> 10));
        back += static_cast<char16_t>(0xDC00 + ((ch - 0x10000) & 0x3FF));
      } else {
        back += static_cast<char16_t>(ch);
      }
    }
    EXPECT_EQ(back, c.expected) << texts[0].text().get();
    EXPECT_EQ(std::string(texts[0].attribute("xml:space").value()) == "preserve", c.preserve) << texts[0].text().get();
  }
}

}  // namespace

namespace {

// A story's leaves cut runs wherever they end; text that is one run (one attributes object)
// is still one w:r with one w:t, whatever leaf boundary lies inside it.
TEST(Runs, ARunCutByALeafBoundaryIsOneRun) {
  // The texts are measured from the leaf limit. With cut - 1 letters before them, two spaces fall
  // on either side of a full leaf's end, and with cut letters a tab is the first character after
  // it.
  const model::Pos cut = model::Story::kMaxLeaf;
  struct Case {
    const char* name;
    const char* fixture;  // its first character's attributes carry the long run
    std::u16string text;
    std::vector<std::string> content;  // the children of the run after its properties
    const char* tag;
    std::vector<std::string> texts;
  } cases[] = {
      {"two spaces across the cut", "x¶", std::u16string(static_cast<std::size_t>(cut) - 1, u'a') + u"  b", {"w:t"},
       "w:t", {std::string(static_cast<std::size_t>(cut) - 1, 'a') + "  b"}},
      {"a deletion", "[-Editor@2001-12-21T14:05:09:x]¶", std::u16string(static_cast<std::size_t>(cut) + 5, u'd'),
       {"w:delText"}, "w:delText", {std::string(static_cast<std::size_t>(cut) + 5, 'd')}},
      {"a tab just after the cut", "x¶", std::u16string(static_cast<std::size_t>(cut), u'a') + u"\tb",
       {"w:t", "w:tab", "w:t"}, "w:t", {std::string(static_cast<std::size_t>(cut), 'a'), "b"}},
  };
  for (const Case& c : cases) {
    model::Document doc = model::ParseFixture(c.fixture);
    // Holding the pointer keeps the attributes, including a deletion, after the character they
    // came from is erased.
    const model::AttrPtr attrs = doc.main.AttrsAt(0);
    // Everything but the final paragraph mark goes, so the long text lands in the existing
    // paragraph.
    doc.main.Erase(0, doc.main.Length() - 1);
    doc.main.Insert(0, model::Story(c.text, attrs));
    int pieces = 0;
    // Counts the pieces in which the story hands out the text. Two or more for a single attributes
    // object prove that a leaf boundary really lies inside the run; otherwise the case would test
    // nothing.
    doc.main.ForEachRun(0, static_cast<model::Pos>(c.text.size()),
                        [&](model::Pos, std::u16string_view, const model::Attributes&) { ++pieces; });
    ASSERT_GE(pieces, 2) << c.name << ": the story does not cut the run";

    auto xml = ParsePart(ooxml::BuildDocxParts(doc, FixedTime()), "word/document.xml");
    // The double slash also finds runs below the paragraph's children, which the deletion case
    // needs because its run sits inside w:del.
    auto runs = All(xml, "w:body/w:p//w:r");
    ASSERT_EQ(runs.size(), 1u) << c.name;
    std::vector<std::string> content = ChildNames(runs[0]);
    // Run properties may or may not be written, so they are removed before the content is
    // compared.
    if (!content.empty() && content.front() == "w:rPr") content.erase(content.begin());
    EXPECT_EQ(content, c.content) << c.name;
    std::vector<std::string> texts;
    for (pugi::xml_node t : runs[0].children(c.tag)) texts.emplace_back(t.text().get());
    EXPECT_EQ(texts, c.texts) << c.name;
    // Holds for the case with two spaces: the attribute has to be there although the pair is split
    // between two pieces.
    if (c.texts[0].find("  ") != std::string::npos) {
      EXPECT_STREQ(runs[0].child(c.tag).attribute("xml:space").value(), "preserve") << c.name;
    }
  }
}

}  // namespace
