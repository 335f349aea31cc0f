// The OpenDocument reader: text, styles and tracked changes into the model (compared as dumps),
// and input that cannot be used, one error each.

#include <gtest/gtest.h>

#include <string>

#include "engine/model/testing/dump.h"
#include "engine/odf/odf_reader.h"
#include "engine/odf/odf_writer.h"
#include "engine/odf/odt_builder.h"
#include "engine/odf/read_xml.h"

namespace {

using namespace engine;
using odf_test::Flat;

// Feeds OpenDocument input to ReadOdfBytes and checks what comes back: the model, compared as dump
// text or field by field, the diagnostics, or the error. Two tables drive the parameterized
// suites, one of input that reads and one of input that is refused; the plain tests take what does
// not fit a table row, such as page geometry, a write with a second reading, and limits. The
// string below holds the change regions that the tracked-change rows put before their paragraphs
// and refer to by id; d3 alone is both a deletion and an insertion.
constexpr const char* kChanges =
    "<text:tracked-changes>"
    "<text:changed-region text:id=\"i1\"><text:insertion><office:change-info><dc:creator>Ann</dc:creator>"
    "<dc:date>2024-01-02T03:04:05</dc:date></office:change-info></text:insertion></text:changed-region>"
    "<text:changed-region text:id=\"d1\"><text:deletion><office:change-info><dc:creator>Bob</dc:creator>"
    "<dc:date>2024-02-03T00:00:00</dc:date></office:change-info><text:p>gone</text:p></text:deletion></text:changed-region>"
    "<text:changed-region text:id=\"d2\"><text:deletion><office:change-info><dc:creator>Bob</dc:creator>"
    "<dc:date>2024-02-03T00:00:00</dc:date></office:change-info><text:p>end</text:p><text:p>start</text:p>"
    "</text:deletion></text:changed-region>"
    "<text:changed-region text:id=\"d3\"><text:deletion><office:change-info><dc:creator>Bob</dc:creator>"
    "<dc:date>1970-01-01T00:00:00</dc:date></office:change-info><text:p>x</text:p></text:deletion>"
    "<text:insertion><office:change-info><dc:creator>Cy</dc:creator><dc:date>2024-01-01T00:00:00</dc:date>"
    "</office:change-info></text:insertion></text:changed-region>"
    "<text:changed-region text:id=\"f1\"><text:format-change><office:change-info><dc:creator>Fay</dc:creator>"
    "<dc:date>2009-09-09T00:00:00</dc:date></office:change-info></text:format-change></text:changed-region>"
    "</text:tracked-changes>";

// One input that reads. The expected dump leaves out the section properties, because the test cuts
// them from the real dump before comparing.
struct Case {
  const char* name;
  std::string bytes;
  const char* dump;
};

// In the first row the leading spaces go, the blanks and newline between a and b become one space,
// and text:s with a count of 2 adds two spaces that do not collapse. In the table row the covered
// cell still yields an empty cell (the lone ¤), and a cell's last paragraph ends in ¤ where an
// earlier one ends in ¶. The deletion d2 holds two paragraphs and so gives one paragraph mark,
// between end and start. d3 is dated 1970-01-01T00:00:00, which counts as no date: Bob's mark
// shows none.
const Case kCases[] = {
    {"whitespace_collapses_as_odf_says", Flat("<text:p>  a \n  b<text:s text:c=\"2\"/>c<text:tab/>d<text:line-break/>e</text:p>"),
     "a b  c→d↵e¶\n"},
    {"spans_and_automatic_styles",
     Flat("<text:p>x <text:span text:style-name=\"T1\">bold</text:span> <text:span text:style-name=\"T2\">it</text:span></text:p>",
          "<style:style style:name=\"T1\" style:family=\"text\"><style:text-properties fo:font-weight=\"bold\"/></style:style>"
          "<style:style style:name=\"T2\" style:family=\"text\"><style:text-properties fo:font-style=\"italic\" "
          "fo:font-size=\"14pt\"/></style:style>"),
     "x [*bold] [^i sz=28:it]¶\n"},
    {"paragraph_style_text_goes_under_the_spans",
     Flat("<text:p text:style-name=\"P1\">a<text:span text:style-name=\"T1\">b</text:span></text:p>",
          "<style:style style:name=\"P1\" style:family=\"paragraph\" style:parent-style-name=\"Body\">"
          "<style:paragraph-properties fo:text-align=\"center\"/><style:text-properties fo:font-weight=\"bold\"/></style:style>"
          "<style:style style:name=\"T1\" style:family=\"text\"><style:text-properties fo:font-style=\"italic\"/></style:style>",
          "<style:style style:name=\"Body\" style:family=\"paragraph\"/>"),
     "{style=Body align=center}[*a][^b i:b][*¶]\n"},
    {"headings_and_lists",
     Flat("<text:h text:outline-level=\"2\">Head</text:h><text:list text:style-name=\"L1\"><text:list-item><text:p>one</text:p>"
          "<text:list><text:list-item><text:p>sub</text:p></text:list-item></text:list></text:list-item></text:list>",
          "<text:list-style style:name=\"L1\"><text:list-level-style-number text:level=\"1\" style:num-format=\"1\"/>"
          "</text:list-style>"),
     "{outline=1}Head¶\n{num=1.0}one¶\n{num=1.1}sub¶\n"},
    {"table_with_spans",
     Flat("<table:table><table:table-column table:number-columns-repeated=\"2\"/><table:table-row>"
          "<table:table-cell table:number-rows-spanned=\"2\"><text:p>a</text:p></table:table-cell>"
          "<table:table-cell><text:p>b</text:p></table:table-cell></table:table-row><table:table-row>"
          "<table:covered-table-cell/><table:table-cell><text:p>c</text:p><text:p>d</text:p></table:table-cell>"
          "</table:table-row></table:table><text:p>after</text:p>"),
     "[T\na¤\nb¤\n¦\n¤\nc¶\nd¤\n¦\n]\nafter¶\n"},
    {"notes_and_pictures",
     Flat("<text:p>see<text:note text:note-class=\"footnote\"><text:note-citation>1</text:note-citation><text:note-body>"
          "<text:p>the note</text:p></text:note-body></text:note> and <draw:frame svg:width=\"1in\" svg:height=\"1in\">"
          "<draw:image xlink:href=\"Pictures/none.png\"/></draw:frame></text:p>"),
     "see† and ◆¶\n"},
    {"fields_show_their_text",
     Flat("<text:p>Page <text:page-number>7</text:page-number> of <text:page-count>9</text:page-count>"
          "<text:bookmark text:name=\"b\"/></text:p>"),
     "Page 7 of 9¶\n"},
    {"insertion_across_paragraphs",
     Flat(std::string(kChanges) + "<text:p>a<text:change-start text:change-id=\"i1\"/>new</text:p><text:p>para"
                                  "<text:change-end text:change-id=\"i1\"/> b</text:p>"),
     "a[+Ann@2024-01-02T03:04:05:new¶]\n[+Ann@2024-01-02T03:04:05:para] b¶\n"},
    {"deletion_inline_and_across_a_paragraph_end",
     Flat(std::string(kChanges) + "<text:p>keep <text:change text:change-id=\"d1\"/>this and "
                                  "<text:change text:change-id=\"d2\"/> joined</text:p>"),
     "keep [-Bob@2024-02-03T00:00:00:gone]this and [-Bob@2024-02-03T00:00:00:end¶]\n"
     // The space after the change runs into the one before it: ODF collapses them across the mark.
     "[-Bob@2024-02-03T00:00:00:start]joined¶\n"},
    {"deleted_insertion_and_the_undated_epoch",
     Flat(std::string(kChanges) + "<text:p>a<text:change text:change-id=\"d3\"/>b</text:p>"),
     "a[-Bob:[+Cy@2024-01-01T00:00:00:x]]b¶\n"},
    {"format_change_of_text_and_of_a_paragraph",
     Flat(std::string(kChanges) + "<text:p><text:change-start text:change-id=\"f1\"/>fmt<text:change-end text:change-id=\"f1\"/>"
                                  " plain</text:p><text:p>mark<text:change-start text:change-id=\"f1\"/>"
                                  "<text:change-end text:change-id=\"f1\"/></text:p>"),
     "[~Fay@2009-09-09T00:00:00:fmt] plain¶\nmark[~Fay@2009-09-09T00:00:00:¶]\n"},
};

// Holds no state and ties the rows to TEST_P. The rows run as suite Cases/Reader, so the plain
// TEST(Reader, ...) cases form a suite of their own and can share the name.
class Reader : public testing::TestWithParam<Case> {};

TEST_P(Reader, Dump) {
  // The bytes decide the format, not the name: the budget test further down reads flat XML under
  // the name dense.odt.
  auto r = odf::ReadOdfBytes(GetParam().bytes, "t.fodt");
  // The streamed text is evaluated only when the assertion fails, so r.error is not dereferenced
  // after a good read.
  ASSERT_TRUE(r.ok()) << r.error->ToString();
  std::string dump = model::Dump(*r.document);
  // The page setup on the final mark is the same in every case.
  const std::size_t sect = dump.rfind("{sect=nextpage}");
  // 15 is the length of {sect=nextpage}, the form the dump uses when the final mark has no other
  // paragraph property to show.
  if (sect != std::string::npos) dump.erase(sect, 15);
  // With other properties the section stands last inside their braces. Erasing 14 of the 15
  // matched characters keeps the closing brace: {style=Body align=center sect=nextpage} becomes
  // {style=Body align=center}.
  for (std::size_t at; (at = dump.find(" sect=nextpage}")) != std::string::npos;) dump.erase(at, 14);
  EXPECT_EQ(dump, GetParam().dump);
}

// The row's name ends up in the test's name, so it must be unique and made of letters, digits and
// underscores, or GoogleTest rejects it.
INSTANTIATE_TEST_SUITE_P(Cases, Reader, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// The master page Standard brings the header and names the layout pm1. The paragraph asks for no
// master page, yet the section is expected to carry both.
TEST(Reader, NotesHeadersAndPagesAreRead) {
  const std::string fodt = Flat(
      "<text:p>x<text:note text:note-class=\"endnote\"><text:note-citation>i</text:note-citation><text:note-body>"
      "<text:p>end note</text:p></text:note-body></text:note></text:p>",
      "<style:page-layout style:name=\"pm1\"><style:page-layout-properties fo:page-width=\"21cm\" fo:page-height=\"29.7cm\" "
      "fo:margin-top=\"1in\" fo:margin-bottom=\"1in\" fo:margin-left=\"0.5in\" fo:margin-right=\"0.5in\"/>"
      "<style:header-style><style:header-footer-properties fo:min-height=\"0.25in\" fo:margin-bottom=\"0.25in\"/>"
      "</style:header-style></style:page-layout>",
      "", "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\"><style:header><text:p>Head text</text:p>"
          "</style:header></style:master-page>");
  auto r = odf::ReadOdfBytes(fodt, "t.fodt");
  ASSERT_TRUE(r.ok()) << r.error->ToString();
  // Stops the test on an empty map, whose begin() must not be dereferenced.
  ASSERT_EQ(r.document->endnotes.size(), 1u);
  // The note's story starts with its reference mark, shown as †; the citation text "i" of the file
  // does not appear in it.
  EXPECT_EQ(model::DumpStory(r.document->endnotes.begin()->second), "†end note¶\n");
  // The key joins the master page's name and the kind of part, and the section refers to the
  // header by the same string. It is counted first because at() throws on a missing key.
  ASSERT_EQ(r.document->headers_footers.count("odf:Standard:header"), 1u);
  EXPECT_EQ(model::DumpStory(r.document->headers_footers.at("odf:Standard:header")), "Head text¶\n");
  // Section properties hang on the last paragraph mark of the story, which is the character at
  // Length() - 1.
  const auto& s = *r.document->main.AttrsAt(r.document->main.Length() - 1)->mark->para->section;
  // 21 / 2.54 * 1440 is about 11905.5, which rounds to 11906.
  EXPECT_EQ(s.page_width, 11906);
  // With a header present, the layout's top margin of 1in becomes the distance from the page edge
  // to the header.
  EXPECT_EQ(s.margin_header, 1440);
  EXPECT_EQ(s.margin_top, 1440 + 360 + 360);  // the header's height and spacing push the body down
  EXPECT_EQ(s.margin_left, 720);
  ASSERT_EQ(s.headers.size(), 1u);
  EXPECT_EQ(s.headers[0].part, "odf:Standard:header");
}

// One input that is refused. The error is compared in full, including the file name in.odt that
// the test passes in.
struct Bad {
  const char* name;
  std::string bytes;
  const char* error;  // the whole line
};

// The zip cut to 60 bytes still starts like a zip, so the complaint is about its missing central
// directory and not about the format. In the spreadsheet and wrong_mimetype rows content.xml is a
// bare <x/>, but the error has to name the mimetype. The encrypted row must be reported from the
// manifest, not as content.xml failing to parse. In the last row 27 is the length of <office:text>
// (13) plus </office:text> (14) with nothing between, so the whole empty body element is replaced.
const Bad kBad[] = {
    {"not_a_zip", "just text", "in.odt: not an OpenDocument file (neither a zip package nor flat XML)"},
    {"empty", "", "in.odt: the file is empty"},
    {"truncated_zip", odf_test::Package("<text:p>x</text:p>").substr(0, 60), "in.odt: truncated or corrupt zip (no central directory)"},
    {"no_content", odf_test::Zip({{"mimetype", "application/vnd.oasis.opendocument.text"}}),
     "in.odt: no content.xml (not an OpenDocument package)"},
    {"malformed_xml",
     odf_test::Zip({{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", "<office:document-content>\n<a>"}}),
     "in.odt: content.xml: malformed XML (Start-end tags mismatch) at line 2, column 3"},
    {"spreadsheet", odf_test::Zip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", "<x/>"}}),
     "in.odt: mimetype: an OpenDocument spreadsheet, not a text document"},
    {"wrong_mimetype", odf_test::Zip({{"mimetype", "text/plain"}, {"content.xml", "<x/>"}}),
     "in.odt: mimetype: names text/plain, not an OpenDocument text document"},
    {"encrypted",
     odf_test::Zip({{"mimetype", "application/vnd.oasis.opendocument.text"},
                    {"META-INF/manifest.xml", "<manifest:manifest><manifest:file-entry manifest:full-path=\"content.xml\">"
                                              "<manifest:encryption-data/></manifest:file-entry></manifest:manifest>"},
                    {"content.xml", "\x01\x02binary"}}),
     "in.odt: the document is password-protected (encrypted); remove the password and save it again"},
    {"dtd_refused", "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e \"e\">]><office:document xmlns:office=\""
                    "urn:oasis:names:tc:opendocument:xmlns:office:1.0\"/>",
     "in.odt: document type declaration (DTD) refused"},
    {"not_a_text_body",
     odf_test::Zip({{"mimetype", "application/vnd.oasis.opendocument.text"},
                    {"content.xml", odf_test::ContentXml("").replace(odf_test::ContentXml("").find("<office:text>"), 27,
                                                                      "<office:spreadsheet/>")}}),
     "in.odt: content.xml: the body holds <office:spreadsheet>, not office:text"},
};

class BadInput : public testing::TestWithParam<Bad> {};

// Equality with the whole line fixes the wording and the order of file, part and problem, so a
// reworded message has to be changed in the table too.
TEST_P(BadInput, OneLineNamingTheFileAndTheProblem) {
  auto r = odf::ReadOdfBytes(GetParam().bytes, "in.odt");
  // Has to end the test when the input reads after all, since the next line dereferences the
  // error.
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error->ToString(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInput, testing::ValuesIn(kBad),
                         [](const testing::TestParamInfo<Bad>& i) { return std::string(i.param.name); });

TEST(Reader, WhatItPassesOverIsADiagnosticAndTheRestReads) {
  auto r = odf::ReadOdfBytes(Flat("<text:p>kept</text:p><foo:bar xmlns:foo=\"urn:x\"/><foo:bar xmlns:foo=\"urn:x\"/>"
                                  "<text:p>also <text:change-start text:change-id=\"nowhere\"/>kept</text:p>"),
                             "odd.fodt");
  ASSERT_TRUE(r.ok()) << r.error->ToString();
  // The section is left in this dump and shows that it belongs to the last paragraph alone. The
  // change-start without a region opens no revision: the text after it comes out plain.
  EXPECT_EQ(model::Dump(*r.document), "kept¶\n{sect=nextpage}also kept¶\n");
  // Three oddities make two entries, because the two foo:bar elements are folded into one with a
  // count.
  ASSERT_EQ(r.diagnostics.size(), 2u);
  EXPECT_EQ(r.diagnostics[0].ToString(), "office:body: unknown element foo:bar passed over (2 times)");
  EXPECT_EQ(r.diagnostics[1].message, "text:change-start names no tracked change");
}

// A control character, raw or as a reference, would be lost when the document is written again
// (XML cannot carry it): it is left out when read, and the text reads back the same.
TEST(Reader, CharactersXmlDoesNotAllowAreDroppedAndReadBackTheSame) {
  // The same paragraph as a zip package and as flat XML. One character stands raw and two are
  // references, the last of them inside a span, so the dropping is tried in each of these places.
  for (const std::string& bytes : {odf_test::Package("<text:p>a\x1D b&#x1;c<text:span>&#xFFFF;d</text:span></text:p>"),
                                   Flat("<text:p>a\x1D b&#x1;c<text:span>&#xFFFF;d</text:span></text:p>")}) {
    auto r = odf::ReadOdfBytes(bytes, "ctl.odt");
    ASSERT_TRUE(r.ok()) << r.error->ToString();
    const model::Story& main = r.document->main;
    // What remains is a, the space, b, c and d; \r is the paragraph mark.
    EXPECT_EQ(main.Text(0, main.Length()), u"a bcd\r");
    // Three characters are dropped, but they are reported once.
    ASSERT_EQ(r.diagnostics.size(), 1u);
    EXPECT_EQ(r.diagnostics[0].message, "characters that XML does not allow (control characters, lone surrogates) dropped");
    // The second reading goes through the writer, so it takes the zip form whichever form the
    // first one had.
    auto back = odf::ReadOdfBytes(odf::WriteOdtBytes(*r.document), "back.odt");
    ASSERT_TRUE(back.ok()) << back.error->ToString();
    EXPECT_EQ(back.document->main.Text(0, back.document->main.Length()), main.Text(0, main.Length()));
    // No diagnostic here means that the written file holds none of the characters dropped before.
    EXPECT_TRUE(back.diagnostics.empty());
  }
}

// Markup that expands (a space repeated 10,000 times in 24 bytes) is bounded by the model's
// budget, as in a .docx: every story counts towards it, the notes too.
TEST(Reader, ModelOverItsBudgetIsRefusedNamingTheLimit) {
  engine::ooxml::ReadLimits limits;
  // In these small files the floor is the limit that counts: 32 per byte passes a million only
  // above 31,250 bytes, and even 120 repeats of the element take just 2,880.
  limits.model_floor = 1'000'000;
  std::string spaces;
  // 60 * 10,000 makes 600,000 characters, under the limit once and over it twice.
  for (int i = 0; i < 60; ++i) spaces += "<text:s text:c=\"10000\"/>";
  const std::string note = "<text:note><text:note-body><text:p>" + spaces + "</text:p></text:note-body></text:note>";
  const char* const kError =
      "dense.odt: document too large: over 1 million characters and runs (32 per byte of the file, at least 1 million)";
  // The first row holds 600,000 characters and reads. The second holds 1,200,000 in one paragraph.
  // The third has 600,000 in the body and as many in the note: neither story is over the limit
  // alone, so it fails only if their sizes are added.
  struct {
    std::string bytes;
    const char* error;  // nullptr: it reads
  } cases[] = {
      {Flat("<text:p>" + spaces + "</text:p>"), nullptr},
      {Flat("<text:p>" + spaces + spaces + "</text:p>"), kError},
      {odf_test::Package("<text:p>" + spaces + note + "</text:p>"), kError},
  };
  for (const auto& c : cases) {
    auto r = odf::ReadOdfBytes(c.bytes, "dense.odt", limits);
    if (!c.error) {
      EXPECT_TRUE(r.ok()) << r.error->ToString();
      continue;
    }
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->ToString(), c.error);
  }
}

// Lengths in the units the reader knows; in any other unit no length, and the attribute is
// passed over.
TEST(Reader, LengthsInTheUnitsItKnowsAndNoneInOthers) {
  // An inch is 1440 twips, so 2.54cm and 25.4mm give 1440, 12pt gives 12 * 20 = 240, and 10px at
  // 96 to the inch gives 150. A bare "0" is a length, while a bare "1683" is not, and a unit
  // without a number gives none.
  const std::pair<const char*, std::optional<model::Twips>> kLengths[] = {
      {"2.54cm", 1440}, {"25.4mm", 1440},         {"1in", 1440},           {"1inch", 1440},        {"12pt", 240},
      {"1pc", 240},     {"10px", 150},            {"-0.5in", -720},        {"0", 0},               {"1683ttp", std::nullopt},
      {"1683", std::nullopt}, {"3em", std::nullopt}, {"50%", std::nullopt}, {"cm", std::nullopt}, {"", std::nullopt},
  };
  // The optionals are compared whole, so a length of 0 and no length count as different results.
  for (const auto& [text, twips] : kLengths) EXPECT_EQ(odf::LengthTwips(text), twips) << '"' << text << '"';
}

// As many spans are closed as opened, so the XML is well formed and the depth, 300 spans against a
// bound of 256, is the reason for the refusal.
TEST(Reader, DeepNestingIsRefusedNotRecursedInto) {
  std::string body;
  for (int i = 0; i < 300; ++i) body += "<text:span>";
  body += "x";
  for (int i = 0; i < 300; ++i) body += "</text:span>";
  auto r = odf::ReadOdfBytes(Flat("<text:p>" + body + "</text:p>"), "deep.fodt");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error->message.find("nested deeper than 256"), std::string::npos);
}

}  // namespace
