// What the reader makes of the elements of a main part: text, fields, revisions, tables,
// compared as dumps of the model.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/common/jobs.h"
#include "engine/model/testing/dump.h"
#include "engine/model/resolve.h"
#include "engine/ooxml/body_pieces.h"
#include "engine/ooxml/docx_reader.h"
#include "engine/ooxml/docx_builder.h"
#include "engine/ooxml/read_props.h"

namespace {

using namespace engine::model;
using engine::ooxml::ReadDocxBytes;
using test_docx::Docx;

// The document is returned by value, so a test that fails to read its body cannot use ASSERT_TRUE
// here, as that macro needs a void function. Throwing instead ends the calling test, and gtest
// reports the reader's error text as the failure.
Document Read(const std::string& body) {
  auto result = ReadDocxBytes(Docx(body), "t.docx");
  if (!result.ok()) throw std::runtime_error(result.error->ToString());
  return std::move(*result.document);
}

// The name becomes part of the test's name through the generator passed to
// INSTANTIATE_TEST_SUITE_P, so it may hold only letters, digits and underscores and must be unique
// in the table.
struct Case {
  const char* name;
  const char* body;
  // In the notation, [+Ann:x] is an insertion, [-Bob:x] a deletion and [~Cy:x] a property change,
  // with @date after the author when one was written. ¶, ¤ and ¦ are the paragraph, cell and row
  // marks, and a table stands between "[T" and "]". The section prefix shows at the last paragraph
  // even where the body has no sectPr.
  const char* dump;
};


// Other tests take entries by index: kCases[3] for the dates and kCases[6] for the nested table. A
// new case belongs at the end, or those indices must move with it.
const Case kCases[] = {
    {"TextAndSpecialCharacters",
     "<w:p><w:r><w:t xml:space=\"preserve\">a </w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t><w:br w:type=\"page\"/>"
     "<w:noBreakHyphen/><w:softHyphen/><w:cr/></w:r><w:proofErr w:type=\"spellStart\"/><w:bookmarkStart w:id=\"1\" w:name=\"x\"/>"
     "<w:r><w:t>d</w:t></w:r><w:bookmarkEnd w:id=\"1\"/></w:p>",
     "{sect=nextpage}a →b↵c↡\\u{001E}\\u{001F}↵d¶\n"},
    {"FieldResultsNotCodes",
     "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>"
     "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>7</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
     "<w:fldSimple w:instr=\"DATE\"><w:r><w:t>today</w:t></w:r></w:fldSimple></w:p>",
     "{sect=nextpage}7today¶\n"},
    {"ContainersKeepTheirContent",
     "<w:p><w:hyperlink w:anchor=\"x\"><w:r><w:t>link</w:t></w:r></w:hyperlink><w:smartTag w:element=\"x\"><w:r><w:t>tag</w:t></w:r>"
     "</w:smartTag><w:sdt><w:sdtPr/><w:sdtContent><w:r><w:t>cc</w:t></w:r></w:sdtContent></w:sdt>"
     "<w:customXml w:element=\"e\"><w:r><w:t>xml</w:t></w:r></w:customXml></w:p>",
     "{sect=nextpage}linktagccxml¶\n"},
    {"InsertionDeletionMove",
     "<w:p><w:ins w:id=\"1\" w:author=\"Ann\" w:date=\"2024-03-01T10:00:00Z\"><w:r><w:t>in</w:t></w:r></w:ins>"
     "<w:del w:id=\"2\" w:author=\"Bob\"><w:r><w:delText>out</w:delText></w:r></w:del>"
     "<w:moveFrom w:id=\"3\" w:author=\"Ann\" w:date=\"2024-03-01T10:00:00Z\"><w:r><w:delText>m</w:delText></w:r></w:moveFrom>"
     "<w:moveTo w:id=\"4\" w:author=\"Ann\" w:date=\"2024-03-01T10:00:00Z\"><w:r><w:t>m</w:t></w:r></w:moveTo></w:p>",
     "{sect=nextpage}[+Ann@2024-03-01T10:00:00:in][-Bob:out][-Ann@2024-03-01T10:00:00:m][+Ann@2024-03-01T10:00:00:m]¶\n"},
    {"ParagraphMarkRevisionsAndFormatChange",
     "<w:p><w:pPr><w:rPr><w:ins w:id=\"1\" w:author=\"Ann\"/></w:rPr></w:pPr><w:r><w:t>a</w:t></w:r></w:p>"
     "<w:p><w:pPr><w:rPr><w:del w:id=\"2\" w:author=\"Bob\"/></w:rPr></w:pPr><w:r><w:rPr><w:b/>"
     "<w:rPrChange w:id=\"3\" w:author=\"Cy\"><w:rPr/></w:rPrChange></w:rPr><w:t>b</w:t></w:r></w:p>",
     "a[+Ann:¶]\n{sect=nextpage}[~Cy:[*b]][-Bob:¶]\n"},
    {"RowWithoutCellsGetsOne", "<w:tbl><w:tr></w:tr><w:tr><w:tc></w:tc></w:tr></w:tbl>",
     "[T\n¤\n¦\n¤\n¦\n]\n{sect=nextpage}¶\n"},
    {"TableWithNestedTableAndInsertedRow",
     "<w:tbl><w:tblGrid><w:gridCol w:w=\"100\"/><w:gridCol w:w=\"100\"/></w:tblGrid>"
     "<w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc><w:tc><w:tbl><w:tr><w:tc><w:p><w:r><w:t>n</w:t></w:r></w:p>"
     "</w:tc></w:tr></w:tbl><w:p/></w:tc></w:tr>"
     "<w:tr><w:trPr><w:ins w:id=\"1\" w:author=\"Ann\"/></w:trPr><w:tc><w:p><w:r><w:t>b</w:t></w:r></w:p></w:tc>"
     "<w:tc><w:p/></w:tc></w:tr></w:tbl>",
     "[T\na¤\n[T\nn¤\n¦\n]\n¤\n¦\n[+Ann:b¤]\n[+Ann:¤]\n[+Ann:¦]\n]\n{sect=nextpage}¶\n"},
};

class Reads : public testing::TestWithParam<Case> {};

// A throw from Read fails only the case at hand, as each entry of the table runs as a test of its
// own.
TEST_P(Reads, AsTheDumpShows) { EXPECT_EQ(Dump(Read(GetParam().body)), GetParam().dump); }

INSTANTIATE_TEST_SUITE_P(Elements, Reads, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// The story of kCases[6] is a¤ n¤¦ ¤¦ b¤ ¤¦ ¶, twelve characters at positions 0 to 11. The nested
// table takes 2 to 4, and the outer row marks stand at 6 and 10.
TEST(Tables, RowsShareTheirTableAndNestedTablesAreDeeper) {
  Document doc = Read(kCases[6].body);
  const Story& s = doc.main;
  std::vector<const MarkProps*> rows;
  int max_depth = 0;
  for (Pos p = 0; p < s.Length(); ++p) {
    const auto& mark = s.AttrsAt(p)->mark;
    // Ordinary characters carry no mark; only the paragraph, cell and row ends do.
    if (!mark) continue;
    max_depth = std::max(max_depth, mark->table_depth);
    // The depth test keeps out the nested table's row mark at position 4, which has depth 2.
    // Without it three rows would be found instead of two.
    if (mark->kind == MarkKind::Row && mark->table_depth == 1) rows.push_back(mark.get());
  }
  ASSERT_EQ(rows.size(), 2u);
  // This compares the table objects by identity: rows of one table must point to the same
  // properties, not to equal copies.
  EXPECT_EQ(rows[0]->row->table, rows[1]->row->table);
  EXPECT_EQ(rows[0]->row->table->grid, (std::vector<Twips>{100, 100}));
  EXPECT_EQ(max_depth, 2);
  // The inserted row: every character of it, its marks included, is an insertion by Ann.
  Pos second_row_start = s.Length() - 1 - 4;  // "b¤" "¤" "¦" before the final paragraph
  // With a length of 12 the loop starts at 12 - 1 - 4 = 7, the "b", and stops before 11, the final
  // paragraph mark, which lies outside the table and is not inserted.
  for (Pos p = second_row_start; p < s.Length() - 1; ++p) {
    ASSERT_TRUE(s.AttrsAt(p)->insertion) << p;
    EXPECT_EQ(s.AttrsAt(p)->insertion->author, "Ann");
  }
  // A body ending with a table still ends with a paragraph mark.
  EXPECT_EQ(s.CharAt(s.Length() - 1), kParagraphMark);
  // Depth 0 means outside any table. The body has no paragraph after its table, so this mark is
  // one the reader added.
  EXPECT_EQ(s.AttrsAt(s.Length() - 1)->mark->table_depth, 0);
}

// In kCases[3] "in" takes positions 0 and 1 and "out" takes 2 to 4, so position 0 is Ann's
// insertion and position 2 is Bob's deletion.
TEST(Revisions, DatesAsWrittenAndAbsentWhenAbsent) {
  Document doc = Read(kCases[3].body);
  const RevisionMark* ann = doc.main.AttrsAt(0)->Listed();
  ASSERT_TRUE(ann && ann->date);
  // The trailing Z is checked here because the dump leaves it out: it shows 2024-03-01T10:00:00
  // for the same mark.
  EXPECT_EQ(engine::ooxml::WrittenDate(*ann), "2024-03-01T10:00:00Z");
  EXPECT_EQ(ann->date->hour, 10);
  const RevisionMark* bob = doc.main.AttrsAt(2)->Listed();
  ASSERT_TRUE(bob);
  EXPECT_EQ(bob->author, "Bob");
  // A revision without w:date keeps an empty date and is written back as an empty string, not as
  // some default time.
  EXPECT_FALSE(bob->date);
  EXPECT_EQ(engine::ooxml::WrittenDate(*bob), "");
}

// Marks read alike are one object; a mark differing from another in kind, author, any digit of
// its date, the date's form or a move's name is its own (with few authors and with many).
TEST(Revisions, MarksAlikeAreOneObjectAndAnyDifferenceMakesAnother) {
  // Wraps one run in whichever revision element the tag names, not only in w:ins. Text under del
  // and moveFrom goes into w:delText, the element WordprocessingML uses for removed text;
  // elsewhere it goes into w:t.
  auto ins = [](const std::string& tag, const std::string& author, const std::string& date, const char* text) {
    return "<w:" + tag + " w:id=\"1\" w:author=\"" + author + "\" w:date=\"" + date + "\"><w:r><w:" +
           (tag == "del" || tag == "moveFrom" ? "delText" : "t") + ">" + text + "</w:" +
           (tag == "del" || tag == "moveFrom" ? "delText" : "t") + "></w:r></w:" + tag + ">";
  };
  // The 70 fillers have 70 different authors and one character each, so they fill positions 0 to
  // 69 and the marks under test begin at position `others` in both rounds.
  for (const int others : {0, 70}) {
    std::string body = "<w:p>";
    for (int i = 0; i < others; ++i) body += ins("ins", "Other" + std::to_string(i), "2024-03-01T10:00:00Z", "o");
    // After the alike pair, each entry differs from the first in one thing: the tag, the last
    // digit of the seconds, the day, the century, the missing Z, and an offset in place of the Z.
    const std::vector<std::pair<std::string, std::string>> marks = {
        {"ins", "2024-03-01T10:00:00Z"}, {"ins", "2024-03-01T10:00:00Z"},  // alike
        {"del", "2024-03-01T10:00:00Z"}, {"ins", "2024-03-01T10:00:01Z"}, {"ins", "2024-03-02T10:00:00Z"},
        {"ins", "1924-03-01T10:00:00Z"}, {"ins", "2024-03-01T10:00:00"},  {"ins", "2024-03-01T10:00:00+01:00"},
    };
    for (const auto& [tag, date] : marks) body += ins(tag, "Ann", date, "x");
    body += ins("ins", "Bob", "2024-03-01T10:00:00Z", "x");
    // The two moves have the same tag, author and date. Only the name of the range around them
    // differs, so they must become separate marks because of the name alone.
    body += "<w:moveToRangeStart w:id=\"5\" w:name=\"a\"/>" + ins("moveTo", "Ann", "2024-03-01T10:00:00Z", "x") +
            "<w:moveToRangeEnd w:id=\"5\"/><w:moveToRangeStart w:id=\"6\" w:name=\"b\"/>" +
            ins("moveTo", "Ann", "2024-03-01T10:00:00Z", "x") + "<w:moveToRangeEnd w:id=\"6\"/></w:p>";
    Document doc = Read(body);
    std::vector<const RevisionMark*> got;
    // The range stops before the final paragraph mark. One pointer is stored per character rather
    // than per run, because neighbours with equal attributes, such as the alike pair, may arrive
    // as a single run of two characters; the index into `got` then still matches the order of the
    // markup.
    doc.main.ForEachRun(others, doc.main.Length() - 1, [&](Pos, std::u16string_view text, const Attributes& a) {
      for (std::size_t i = 0; i < text.size(); ++i) got.push_back(a.Listed());
    });
    // Eight entries of `marks`, then Bob's insertion and the two moves, make 11 characters. The
    // check must be fatal, since the fixed indices below reach up to 10.
    ASSERT_EQ(got.size(), marks.size() + 3) << others;
    EXPECT_EQ(got[0], got[1]) << others;
    // Starting at 1 leaves out the one pair that should be equal. Entry 1 stands for entry 0 as
    // well, so comparing it with the rest covers both.
    for (std::size_t i = 1; i < got.size(); ++i)
      for (std::size_t j = i + 1; j < got.size(); ++j) EXPECT_NE(got[i], got[j]) << others << ": " << i << " " << j;
    EXPECT_EQ(got[8]->author, "Bob");
    EXPECT_EQ(got[9]->move_name, "a");
    EXPECT_EQ(got[10]->move_name, "b");
    // Entry 6 was written without a zone and entry 7 with an offset. Both must come back in the
    // form they were written, neither completed with a Z nor converted.
    EXPECT_EQ(engine::ooxml::WrittenDate(*got[6]), "2024-03-01T10:00:00");
    EXPECT_EQ(engine::ooxml::WrittenDate(*got[7]), "2024-03-01T10:00:00+01:00");
  }
}

// Both paragraphs are empty, so the story is just two paragraph marks. The first section comes
// from the paragraph's own properties, the second from the sectPr at the end of the body, which
// has no paragraph of its own and is stored on the last mark.
TEST(Sections, TheLastSectionStandsOnTheFinalMark) {
  Document doc = Read(
      "<w:p><w:pPr><w:sectPr><w:type w:val=\"continuous\"/><w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/>"
      "</w:sectPr></w:pPr></w:p><w:p/><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1000\" "
      "w:bottom=\"1000\" w:left=\"1200\" w:right=\"1200\" w:header=\"500\" w:footer=\"500\" w:gutter=\"0\"/>"
      "<w:cols w:num=\"2\" w:space=\"360\"/></w:sectPr>");
  const Story& s = doc.main;
  // A length of 2 also shows that the closing sectPr adds no paragraph. The fatal check protects
  // the reads at positions 0 and 1.
  ASSERT_EQ(s.Length(), 2);
  const auto& first = s.AttrsAt(0)->mark->para->section;
  ASSERT_TRUE(first);
  EXPECT_EQ(first->type, SectionBreak::Continuous);
  EXPECT_TRUE(first->landscape);
  const auto& last = s.AttrsAt(1)->mark->para->section;
  ASSERT_TRUE(last);
  EXPECT_EQ(last->page_width, 11906);
  EXPECT_EQ(last->margin_left, 1200);
  EXPECT_EQ(last->columns, 2);
  EXPECT_EQ(last->column_space, 360);
}

// Every property change becomes a PropertyChange on the characters or marks that carry it.
TEST(Revisions, PropertyChangesStandOnWhatCarriesThem) {
  // These attributes are put into every change element below, so that one set of checks for author
  // and date serves all cases.
  const char* ch = "w:id=\"9\" w:author=\"Pat\" w:date=\"2024-05-06T07:08:09Z\"";
  struct Case {
    const char* name;
    std::string body;
    // Positions count the single "x" first. In plain paragraphs the mark is at 1; in the tables
    // the story is x¤¦¶, so the cell mark is at 1 and the row mark at 2. A change of table
    // properties is also found on the row mark.
    Pos at;  // the character that carries the change
    // True only for a w:ins inside w:numPr. Such a change states no earlier properties, so all the
    // old_ pointers are expected to be null for it.
    bool numbering;
  } cases[] = {
      {"run", std::string("<w:p><w:r><w:rPr><w:i/><w:rPrChange ") + ch + "><w:rPr><w:b/></w:rPr></w:rPrChange></w:rPr>"
              "<w:t>x</w:t></w:r></w:p>", 0, false},
      {"paragraph", std::string("<w:p><w:pPr><w:jc w:val=\"center\"/><w:pPrChange ") + ch + "><w:pPr/></w:pPrChange>"
                    "</w:pPr><w:r><w:t>x</w:t></w:r></w:p>", 1, false},
      {"numbering", std::string("<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/><w:ins ") + ch +
                    "/></w:numPr></w:pPr><w:r><w:t>x</w:t></w:r></w:p>", 1, true},
      {"section", std::string("<w:p><w:r><w:t>x</w:t></w:r></w:p><w:sectPr><w:pgSz w:w=\"100\" w:h=\"200\"/>"
                  "<w:sectPrChange ") + ch + "><w:sectPr/></w:sectPrChange></w:sectPr>", 1, false},
      {"cell", std::string("<w:tbl><w:tr><w:tc><w:tcPr><w:tcW w:w=\"5\"/><w:tcPrChange ") + ch +
               "><w:tcPr/></w:tcPrChange></w:tcPr><w:p><w:r><w:t>x</w:t></w:r></w:p></w:tc></w:tr></w:tbl>", 1, false},
      {"row", std::string("<w:tbl><w:tr><w:trPr><w:cantSplit/><w:trPrChange ") + ch +
              "><w:trPr/></w:trPrChange></w:trPr><w:tc><w:p><w:r><w:t>x</w:t></w:r></w:p></w:tc></w:tr></w:tbl>", 2, false},
      {"table", std::string("<w:tbl><w:tblPr><w:jc w:val=\"center\"/><w:tblPrChange ") + ch +
                "><w:tblPr/></w:tblPrChange></w:tblPr><w:tr><w:tc><w:p><w:r><w:t>x</w:t></w:r></w:p></w:tc></w:tr></w:tbl>", 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = Read(c.body);
    const auto& change = doc.main.AttrsAt(c.at)->change;
    ASSERT_TRUE(change);
    EXPECT_EQ(change->mark.kind, RevisionKind::Property);
    EXPECT_EQ(change->mark.author, "Pat");
    EXPECT_EQ(engine::ooxml::WrittenDate(change->mark), "2024-05-06T07:08:09Z");
    EXPECT_EQ(change->numbering, c.numbering);
    std::string name = c.name;
    // Each comparison checks both directions: the pointer for the case's own kind must be set, and
    // the others must be null. A change filed under the wrong kind therefore fails twice.
    EXPECT_EQ(bool(change->old_char), name == "run");
    EXPECT_EQ(bool(change->old_para), name == "paragraph");
    EXPECT_EQ(bool(change->old_section), name == "section");
    EXPECT_EQ(bool(change->old_cell), name == "cell");
    EXPECT_EQ(bool(change->old_row), name == "row");
    EXPECT_EQ(bool(change->old_table), name == "table");
    // Only the carrier is marked: the listed revision is the one character or mark.
    EXPECT_EQ(doc.main.RevisionAt(c.at), (Span{c.at, c.at + 1}));
  }
  // The old properties are those the change element states.
  Document run = Read(cases[0].body);
  // Old and current values differ on purpose: the change element states bold while the run itself
  // is italic, so a mix-up of the two sets would show.
  EXPECT_EQ(run.main.AttrsAt(0)->change->old_char->bold, true);
  EXPECT_EQ(run.main.AttrsAt(0)->props->italic, true);
}

// Property changes of separate runs and marks that state the same old properties share one
// object for them, as the runs share their own: a document with a change per run holds one.
TEST(Revisions, OldPropertiesAlikeAreOneObject) {
  // The id also serves as the last digit of the day, as in 2024-05-01 for id 1, so it must be one
  // digit from 1 to 9. It gives each change a date of its own, while the runs' current properties
  // stay the same.
  auto run = [](const char* id, const char* old) {
    return std::string("<w:r><w:rPr><w:i/><w:rPrChange w:id=\"") + id + "\" w:author=\"Pat\" w:date=\"2024-05-0" + id +
           "T07:08:09Z\">" + old + "</w:rPrChange></w:rPr><w:t>x</w:t></w:r>";
  };
  // The runs take positions 0 to 4 and the paragraph mark, whose change states bold too, takes 5.
  Document doc = Read("<w:p><w:pPr><w:rPr><w:rPrChange w:id=\"9\" w:author=\"Pat\"><w:rPr><w:b/></w:rPr></w:rPrChange>"
                      "</w:rPr></w:pPr>" + run("1", "<w:rPr><w:b/></w:rPr>") + run("2", "<w:rPr><w:b/></w:rPr>") +
                      run("3", "<w:rPr/>") + run("4", "") + run("5", "<w:rPr><w:u w:val=\"single\"/></w:rPr>") + "</w:p>");
  // Returns the pointer to the old properties, so the comparisons below test identity and not just
  // equal content.
  const auto old = [&](Pos p) { return doc.main.AttrsAt(p)->change->old_char; };
  ASSERT_EQ(doc.main.Length(), 6);
  EXPECT_NE(doc.main.AttrsAt(0)->change, doc.main.AttrsAt(1)->change);  // the changes stay apart
  EXPECT_EQ(old(0), old(1));
  EXPECT_EQ(old(0), old(5));  // the mark's
  // The third run holds an empty rPr in its change and the fourth none at all. Both give a set
  // with nothing stated, not a null pointer, which the next line relies on.
  EXPECT_EQ(old(2), old(3));  // none stated, empty or absent
  EXPECT_FALSE(old(2)->bold);
  EXPECT_NE(old(4), old(0));
  EXPECT_EQ(old(4)->underline, Underline::Single);
  EXPECT_EQ(old(0)->bold, true);
}

// The revision is stated once in the cell's properties but has to reach each character of that
// cell and its cell mark. The untouched first cell and the row mark at 6 must stay without a
// revision.
TEST(Revisions, InsertedAndDeletedCellsMarkTheirTextAndCellMark) {
  Document doc = Read(
      "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc><w:tc><w:tcPr><w:cellIns w:id=\"1\" w:author=\"Ann\"/>"
      "</w:tcPr><w:p><w:r><w:t>b</w:t></w:r></w:p></w:tc><w:tc><w:tcPr><w:cellDel w:id=\"2\" w:author=\"Bob\"/></w:tcPr>"
      "<w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc></w:tr></w:tbl>");
  const Story& s = doc.main;  // a¤ b¤ c¤ ¦ ¶
  ASSERT_EQ(s.Length(), 8);
  EXPECT_FALSE(s.AttrsAt(1)->Listed());
  for (Pos p : {2, 3}) EXPECT_EQ(s.AttrsAt(p)->insertion->author, "Ann");
  for (Pos p : {4, 5}) EXPECT_EQ(s.AttrsAt(p)->deletion->author, "Bob");
  EXPECT_FALSE(s.AttrsAt(6)->Listed());
}

// Builds one relationship entry. The target is relative to the folder of the main part, so
// "media/image1.png" means /word/media/image1.png, and the id must match the r:id or r:embed in
// the body. The arguments go into the XML unescaped.
std::string Rel(const char* id, const char* kind, const char* target) {
  return std::string("<Relationship Id=\"") + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships/" + kind + "\" Target=\"" + target + "\"/>";
}

// Follows one paragraph through all four parts: its style H2 is based on H1, which is based on
// Normal; its list entry leads by way of numId 4 to abstract numbering 3; and its font comes by
// name from the theme.
TEST(Definitions, StylesNumberingThemeAndSettingsReadFromTheirParts) {
  auto parts = test_docx::Parts(
      "<w:p><w:pPr><w:pStyle w:val=\"H2\"/><w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"4\"/></w:numPr></w:pPr>"
      "<w:r><w:t>x</w:t></w:r></w:p>",
      Rel("r1", "styles", "styles.xml") + Rel("r2", "numbering", "numbering.xml") + Rel("r3", "theme", "theme/theme1.xml") +
          Rel("r4", "settings", "settings.xml"));
  std::string w = test_docx::kW;
  parts["word/styles.xml"] =
      "<w:styles " + w + "><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\"/><w:sz w:val=\"21\"/>"
      "</w:rPr></w:rPrDefault></w:docDefaults><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
      "<w:name w:val=\"Normal\"/></w:style><w:style w:type=\"paragraph\" w:styleId=\"H1\"><w:basedOn w:val=\"Normal\"/>"
      "<w:pPr><w:keepNext/></w:pPr><w:rPr><w:rFonts w:asciiTheme=\"majorHAnsi\"/><w:b/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"H2\"><w:basedOn w:val=\"H1\"/><w:rPr><w:sz w:val=\"28\"/></w:rPr></w:style>"
      "</w:styles>";
  // The list's second level prints both counters through "%1-%2". Its start value is 2 and the
  // first level's is 1, so a reader that ignored the start values or swapped the levels would give
  // another label.
  parts["word/numbering.xml"] =
      "<w:numbering " + w + "><w:abstractNum w:abstractNumId=\"3\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
      "<w:numFmt w:val=\"upperRoman\"/><w:lvlText w:val=\"%1.\"/></w:lvl><w:lvl w:ilvl=\"1\"><w:start w:val=\"2\"/>"
      "<w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1-%2\"/><w:pPr><w:ind w:left=\"1440\" w:hanging=\"360\"/></w:pPr>"
      "</w:lvl></w:abstractNum><w:num w:numId=\"4\"><w:abstractNumId w:val=\"3\"/></w:num></w:numbering>";
  parts["word/theme/theme1.xml"] =
      "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:themeElements><a:fontScheme>"
      "<a:majorFont><a:latin typeface=\"Cambria\"/></a:majorFont><a:minorFont><a:latin typeface=\"Calibri\"/>"
      "</a:minorFont></a:fontScheme></a:themeElements></a:theme>";
  parts["word/settings.xml"] =
      "<w:settings " + w + "><w:trackRevisions/><w:defaultTabStop w:val=\"709\"/><w:compat><w:doNotExpandShiftReturn/>"
      "<w:compatSetting w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"15\"/>"
      "</w:compat></w:settings>";
  auto result = ReadDocxBytes(test_docx::Zip(parts), "t.docx");
  ASSERT_TRUE(result.ok()) << result.error->ToString();
  // Besides reading the values, the reader must accept every element used in these parts without a
  // report.
  EXPECT_TRUE(result.diagnostics.empty());
  const Document& doc = *result.document;
  EXPECT_TRUE(doc.defs->settings.track_revisions);
  EXPECT_EQ(doc.defs->settings.default_tab_stop, 709);
  // The compat map holds two forms side by side: a compatSetting is stored under its w:name with
  // its w:val, while a bare element is stored under its own name with "1".
  EXPECT_EQ(doc.defs->settings.compat.at("compatibilityMode"), "15");
  EXPECT_EQ(doc.defs->settings.compat.at("doNotExpandShiftReturn"), "1");

  Resolver r(doc.defs);
  // Position 0 is the "x" and position 1 the paragraph mark, which holds the paragraph's
  // properties.
  const auto& para = doc.main.AttrsAt(1)->mark->para;
  EffectivePara p = r.Para(*para);
  EXPECT_TRUE(p.keep_next);
  EXPECT_EQ(p.ind_left, 1440);
  // A hanging indent is kept as a negative first-line indent: w:hanging="360" becomes -360. This
  // and the left indent of 1440 come from the numbering level, as neither the paragraph nor its
  // styles state any.
  EXPECT_EQ(p.ind_first_line, -360);
  // The paragraph is passed along because the run states nothing itself. Bold and the major font
  // come from H1, and size 28 from H2, which overrides the default of 21.
  EffectiveChar c = r.Char(*doc.main.AttrsAt(0)->props, para.get());
  EXPECT_TRUE(c.bold);
  EXPECT_EQ(c.size, 28);
  EXPECT_EQ(c.font_ascii, "Cambria");
  // With no paragraph and no properties of its own, the lookup ends at the document defaults,
  // whose minor theme font is Calibri.
  EXPECT_EQ(r.Char(CharProps{}).font_ascii, "Calibri");
  ListCounter lists(r);
  // The paragraph is on the second level and no first-level item came before it. The first level
  // is therefore shown at its start value, 1 as the Roman "I", and the second at its own start, 2.
  EXPECT_EQ(lists.Next(p), u"I-2");
}

TEST(Objects, InlinePictureIsOneCharacterWithItsSizeAndPart) {
  auto parts = test_docx::Parts(
      "<w:p><w:r><w:t>a</w:t></w:r><w:r><w:drawing><wp:inline xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/"
      "wordprocessingDrawing\"><wp:extent cx=\"914400\" cy=\"457200\"/><a:graphic xmlns:a=\"http://schemas."
      "openxmlformats.org/drawingml/2006/main\"><a:graphicData><a:blip r:embed=\"rImg\"/></a:graphicData></a:graphic>"
      "</wp:inline></w:drawing></w:r></w:p>",
      Rel("rImg", "image", "media/image1.png"));
  parts["word/media/image1.png"] = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
  auto result = ReadDocxBytes(test_docx::Zip(parts), "t.docx");
  ASSERT_TRUE(result.ok()) << result.error->ToString();
  const Story& s = result.document->main;
  ASSERT_EQ(s.Length(), 3);
  ASSERT_EQ(s.CharAt(1), kObjectChar);
  const auto& obj = s.AttrsAt(1)->object;
  ASSERT_TRUE(obj);
  // Sizes stay in EMU as written, 914400 to the inch, so the picture is one inch wide and half an
  // inch high.
  EXPECT_EQ(obj->width_emu, 914400);
  EXPECT_EQ(obj->height_emu, 457200);
  // The parts are keyed by the relationship id that the kept markup uses, so its r:embed can still
  // be matched to the right bytes.
  ASSERT_EQ(obj->parts.count("rImg"), 1u);
  EXPECT_EQ(obj->parts.at("rImg").name, "/word/media/image1.png");
  EXPECT_EQ(obj->parts.at("rImg").bytes, parts["word/media/image1.png"]);
  // Finding the text with rfind from position 0 and getting 0 is a test for a prefix: the kept
  // markup begins with the drawing element itself.
  EXPECT_EQ(obj->xml.rfind("<w:drawing", 0), 0u) << obj->xml;
  // In the source the w prefix is declared on the document's root. The fragment must carry the
  // declaration itself, or it could not be parsed on its own.
  EXPECT_NE(obj->xml.find("xmlns:w="), std::string::npos);
}

TEST(Hyperlinks, TargetsFromRelationshipsAnchorsAndFields) {
  auto parts = test_docx::Parts(
      "<w:p><w:hyperlink r:id=\"rId9\"><w:r><w:t>a</w:t></w:r></w:hyperlink><w:hyperlink w:anchor=\"top\"><w:r>"
      "<w:t>b</w:t></w:r></w:hyperlink><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space="
      "\"preserve\"> HYPERLINK \"http://x.org/\" \\l \"s\" \\o \"tip\" </w:instrText></w:r><w:r>"
      "<w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>c</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
      "<w:r><w:t>d</w:t></w:r></w:p>",
      "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
      "Target=\"https://example.com/a?b=1\" TargetMode=\"External\"/>");
  auto result = ReadDocxBytes(test_docx::Zip(parts), "t.docx");
  ASSERT_TRUE(result.ok()) << result.error->ToString();
  const Story& s = result.document->main;
  // The field's instruction must not enter the text: only the four shown letters and the paragraph
  // mark remain.
  ASSERT_EQ(s.Text(0, 5), u"abcd\r");
  // Gives a readable word for a missing link, so that a failed comparison prints it instead of
  // following a null pointer.
  auto link = [&](Pos p) { return s.AttrsAt(p)->hyperlink ? *s.AttrsAt(p)->hyperlink : std::string("(none)"); };
  EXPECT_EQ(link(0), "https://example.com/a?b=1");
  EXPECT_EQ(link(1), "#top");
  // The \l switch is joined to the field's address as a fragment, "#s", and the \o tip is left
  // out. Position 3 comes after the field's end and must have no link.
  EXPECT_EQ(link(2), "http://x.org/#s");
  EXPECT_EQ(link(3), "(none)");
  EXPECT_EQ(link(4), "(none)");
}

// Strict files write measures with their unit; the auto line rule counts 240ths of a line, so
// "12pt" there is single spacing.
TEST(Definitions, SpacingMeasuresWithUnits) {
  // At 20 twips to the point, 10pt gives 200 and 12pt gives 240. The bare 276 in the second
  // paragraph is taken as it stands.
  Document doc = Read(
      "<w:p><w:pPr><w:spacing w:before=\"10pt\" w:after=\"0pt\" w:line=\"12pt\" w:lineRule=\"auto\"/></w:pPr>"
      "<w:r><w:t>a</w:t></w:r></w:p><w:p><w:pPr><w:spacing w:line=\"276\" w:lineRule=\"auto\"/></w:pPr></w:p>");
  const auto& first = doc.main.AttrsAt(doc.main.NthParagraphEnd(0))->mark->para->spacing;
  EXPECT_EQ(first.before, 200);
  // A stated zero must come through as 0 and not be treated as if the attribute were absent.
  EXPECT_EQ(first.after, 0);
  EXPECT_EQ(first.line, 240);
  EXPECT_EQ(doc.main.AttrsAt(doc.main.NthParagraphEnd(1))->mark->para->spacing.line, 276);
}

// The headers and footers the sections name are read as stories by part name, for the layout;
// their parts are kept for writing as they were.
TEST(Definitions, HeadersAndFootersReadAsStories) {
  auto parts = test_docx::Parts(
      "<w:p><w:r><w:t>body</w:t></w:r></w:p><w:sectPr><w:headerReference w:type=\"default\" r:id=\"h\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"/></w:sectPr>",
      Rel("h", "header", "header1.xml"));
  std::string& types = parts["[Content_Types].xml"];
  // The entry has to go in before the closing tag to keep the XML well formed. If the tag were not
  // found, insert would throw, since the position would lie past the end.
  types.insert(types.find("</Types>"),
               "<Override PartName=\"/word/header1.xml\" "
               "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>");
  parts["word/header1.xml"] = "<w:hdr " + std::string(test_docx::kW) +
                              "><w:p><w:r><w:t>Top</w:t></w:r></w:p><w:p><w:r><w:t>line</w:t></w:r></w:p></w:hdr>";
  auto result = ReadDocxBytes(test_docx::Zip(parts), "t.docx");
  ASSERT_TRUE(result.ok()) << result.error->ToString();
  const Document& doc = *result.document;
  const auto& section = doc.main.AttrsAt(doc.main.Length() - 1)->mark->para->section;
  ASSERT_TRUE(section);
  ASSERT_EQ(section->headers.size(), 1u);
  auto story = doc.headers_footers.find(section->headers[0].part);
  ASSERT_NE(story, doc.headers_footers.end());
  // Both paragraphs end in their mark, and the header's story has no further paragraph added after
  // them.
  EXPECT_EQ(story->second.Text(0, story->second.Length()), u"Top\rline\r");
  EXPECT_EQ(doc.defs->kept_parts.count(section->headers[0].part), 1u);
}

TEST(Namespaces, OtherPrefixesAndTheStrictVocabularyReadAlike) {
  // The body given here does not matter, as the main part is replaced as a whole just below,
  // twice.
  auto parts = test_docx::Parts("");
  parts["word/document.xml"] =
      "<x:document xmlns:x=\"http://purl.oclc.org/ooxml/wordprocessingml/main\"><x:body><x:p><x:r><x:t>strict</x:t>"
      "</x:r></x:p></x:body></x:document>";
  auto result = ReadDocxBytes(test_docx::Zip(parts), "t.docx");
  ASSERT_TRUE(result.ok()) << result.error->ToString();
  EXPECT_EQ(result.document->main.Text(0, 7), u"strict\r");
  // A foreign namespace bound to the prefix "w" is not taken for WordprocessingML.
  parts["word/document.xml"] =
      "<d:document xmlns:d=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" xmlns:w=\"urn:other\">"
      "<d:body><d:p><w:r><w:t>no</w:t></w:r><d:r><d:t>yes</d:t></d:r></d:p></d:body></d:document>";
  result = ReadDocxBytes(test_docx::Zip(parts), "t.docx");
  ASSERT_TRUE(result.ok()) << result.error->ToString();
  // The run under "w" belongs to urn:other and is skipped with its text. Only the run whose prefix
  // is bound to the real namespace is read.
  EXPECT_EQ(result.document->main.Text(0, 4), u"yes\r");
}

}  // namespace

namespace {

// A long body is cut into pieces at paragraph ends by a light scan of the markup; a '>' or a
// quote of the other kind inside an attribute value must not end a tag there.
TEST(Pieces, QuotedAngleBracketsAndQuotesDoNotEndATag) {
  std::string body;
  // A paragraph comes to about 100 bytes, so a piece size of 200 makes the sixty of them go
  // through many cuts.
  for (int i = 0; i < 60; ++i)
    body += "<w:p><w:pPr><w:pStyle w:val=\"a>b\"/><w:jc w:val='c\"d>'/></w:pPr><w:r><w:t>paragraph " +
            std::to_string(i) + "</w:t></w:r></w:p>\n";
  const std::string docx = Docx(body);
  auto whole = ReadDocxBytes(docx, "t.docx");
  auto pieces = ReadDocxBytes(docx, "t.docx", engine::ooxml::ReadLimits{.piece_bytes = 200});
  ASSERT_TRUE(whole.ok() && pieces.ok());
  EXPECT_EQ(whole.document->main.Length(), pieces.document->main.Length());
  EXPECT_EQ(Dump(*pieces.document), Dump(*whole.document));
  // Two readings that both lost the end would still compare equal; finding the last paragraph
  // rules that out.
  EXPECT_NE(Dump(*whole.document).find("paragraph 59"), std::string::npos);
}

// The cutter follows the text as it is inflated: however the text is split into chunks (a
// tag, a comment or a quoted '>' cut in two), it cuts the same pieces.
TEST(Pieces, TheSameCutsWhateverTheChunks) {
  std::string part = "<?xml version=\"1.0\"?><w:document " + std::string(test_docx::kW) + "><w:body>";
  // Each round holds text that looks like markup but is not: a '>' in a comment and in a quoted
  // value, a "</w:p>" in CDATA and a "</w:body>" in a processing instruction. Taking any of them
  // for a real tag would move or end the cuts.
  for (int i = 0; i < 40; ++i)
    part += "<w:p><!-- a > b --><w:pPr><w:jc w:val='c\">'/></w:pPr><w:r><w:t><![CDATA[x</w:p>]]>" + std::to_string(i) +
            "</w:t></w:r></w:p><?pi </w:body>?><w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>\n";
  part += "<w:sectPr/></w:body></w:document>\n";
  auto cut = [&](std::size_t chunk) {
    engine::ooxml::BodyCutter cutter(300);
    // The second argument tells the cutter that the text is complete. It is true only for the
    // chunk that reaches the end, and substr shortens that chunk to what is left.
    for (std::size_t at = 0; at < part.size(); at += chunk)
      EXPECT_TRUE(cutter.Feed(std::string_view(part).substr(at, chunk), at + chunk >= part.size()));
    // Head, pieces and tail are put in the order of the text, so that joining them should restore
    // the part.
    std::vector<std::string> out{cutter.head()};
    out.insert(out.end(), cutter.pieces().begin(), cutter.pieces().end());
    out.push_back(cutter.tail());
    EXPECT_TRUE(cutter.ended());
    // The closers are the end tags for what the head leaves open, innermost first.
    EXPECT_EQ(cutter.Closers(), "</w:body></w:document>");
    return out;
  };
  const std::vector<std::string> whole = cut(part.size());
  // Head and tail count as two entries, so this asks for at least five pieces. A cutter that never
  // cut would otherwise pass the remaining checks.
  ASSERT_GT(whole.size(), 6u);
  std::string joined;
  for (const std::string& s : whole) joined += s;
  // Nothing is lost, doubled or altered by the cutting, not even the white space between the
  // paragraphs.
  EXPECT_EQ(joined, part);
  EXPECT_TRUE(whole.back().starts_with("</w:body>"));
  // The tail starts at the body's end tag, so the closing sectPr must be in the last piece, the
  // entry before it.
  EXPECT_NE(whole[whole.size() - 2].find("<w:sectPr/>"), std::string::npos);
  // A chunk of 1 breaks inside every tag, while a chunk of 1000 is longer than a piece of 300
  // bytes and may hold several cuts.
  for (std::size_t chunk : {1, 2, 7, 64, 1000}) EXPECT_EQ(cut(chunk), whole) << chunk;
}

// Markup the scan does not follow ends the cutting; the part is then parsed whole.
TEST(Pieces, UnusualMarkupStopsTheCutting) {
  const std::string w = std::string(test_docx::kW);
  // In order: a document type declaration, a root whose child is not the body, an end tag with
  // nothing open to match it, and a text that stops with elements still open.
  for (const std::string& part : {"<!DOCTYPE x><w:document " + w + "><w:body><w:p/></w:body></w:document>",
                                 "<w:document " + w + "><w:other><w:p/></w:other></w:document>",
                                 "<w:document " + w + "><w:body><w:p/></w:p></w:body></w:document>",
                                 "<w:document " + w + "><w:body><w:p/><w:p>"}) {
    engine::ooxml::BodyCutter cutter(1);
    // The whole text goes in at once and is marked as the last, because the unfinished fourth case
    // can be recognized only when no more text is to come.
    EXPECT_FALSE(cutter.Feed(part, true)) << part;
    EXPECT_TRUE(cutter.unusual());
  }
}

// What the dump leaves out, run by run as the story holds them (so also where its leaves
// split them): hyperlinks, comments, moves, marks, and the parts kept for writing.
std::string RunsDump(const Document& doc) {
  std::string out;
  // Returns nothing for a null mark, so insertion and deletion can both be added without a test at
  // the call.
  auto mark = [](const char* what, const RevisionMark* m) {
    if (!m) return std::string();
    return std::string(what) + m->author + "@" + engine::ooxml::WrittenDate(*m) + (m->move ? " move " + m->move_name : "") + " ";
  };
  doc.main.ForEachRun(0, doc.main.Length(), [&](Pos at, std::u16string_view text, const Attributes& a) {
    // The start and the length in UTF-16 units are part of the output, so two stories with equal
    // text and attributes but different run boundaries compare as different.
    out += std::to_string(at) + "+" + std::to_string(text.size()) + " ";
    if (a.hyperlink) out += "link " + *a.hyperlink + " ";
    if (a.comments)
      for (int c : *a.comments) out += "comment " + std::to_string(c) + " ";
    out += mark("ins ", a.insertion.get()) + mark("del ", a.deletion.get());
    if (a.change) out += "change " + a.change->mark.author + " ";
    // The section is looked up through the mark's paragraph properties, which are read for every
    // kind of mark, cell and row marks included.
    if (a.mark) out += "mark " + std::to_string(static_cast<int>(a.mark->kind)) + (a.mark->para->section ? " section" : "") + " ";
    out += "\n";
  });
  for (const auto& [name, part] : doc.defs->kept_parts) out += "kept " + name + "\n";
  for (const auto& [name, story] : doc.headers_footers) out += "header " + name + "\n";
  return out;
}

// A long body read in pieces, on one thread or several, reads as it reads whole: the same
// story (fields, hyperlinks, comment and move ranges open across the cuts, sections whose
// headers are kept from inside a piece) and the same diagnostics.
TEST(Pieces, ReadAlikeWholeAndInPiecesWithAnyNumberOfThreads) {
  std::string body;
  // The remainders are chosen so that ranges overlap and span paragraphs: a comment runs from i to
  // i + 3, a move from i to i + 2, and a field from i to i + 5. The last field begins in paragraph
  // 297 and is still open when the body ends.
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string(i);
    body += "<w:p>";
    // Sections whose headers are kept, missing, or refused when they are kept.
    if (i % 40 == 20)
      body += "<w:pPr><w:sectPr><w:headerReference w:type=\"default\" r:id=\"" +
              std::string(i % 120 == 20 ? "rIdH" : i % 120 == 60 ? "rIdMissing" : "rIdBomb") + "\"/></w:sectPr></w:pPr>";
    body += "<w:r><w:t>paragraph " + n + "</w:t></w:r>";
    if (i % 7 == 0) body += "<w:commentRangeStart w:id=\"" + n + "\"/>";
    if (i % 11 == 0) body += "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>HYPERLINK \"http://x/" + n +
                             "\"</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
    if (i % 17 == 0) body += "<w:moveFromRangeStart w:id=\"m" + n + "\" w:name=\"move" + n + "\"/>";
    // The text mixes a reference to a control character that XML 1.0 does not allow with a
    // two-byte and a four-byte UTF-8 character. The last one takes two UTF-16 units, so positions
    // differ from both byte and character counts.
    body += "<w:ins w:id=\"" + n + "\" w:author=\"A" + std::to_string(i % 3) +
            "\"><w:r><w:t>ins&#x1;erted caf\xC3\xA9 \xF0\x9F\x98\x80</w:t></w:r></w:ins>";
    if (i % 17 < 3) body += "<w:moveFrom w:id=\"f" + n + "\" w:author=\"B\"><w:r><w:delText>moved</w:delText></w:r></w:moveFrom>";
    if (i % 17 == 2) body += "<w:moveFromRangeEnd w:id=\"m" + std::to_string(i - 2) + "\"/>";
    if (i % 5 == 0) body += "<w:hyperlink w:anchor=\"h" + n + "\"><w:r><w:t>link</w:t></w:r></w:hyperlink>";
    if (i % 11 == 5) body += "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
    if (i % 7 == 3) body += "<w:commentRangeEnd w:id=\"" + std::to_string(i - 3) + "\"/>";
    if (i % 13 == 0) body += "<w:unknown" + std::to_string(i % 2) + "/>";
    body += "</w:p>\n";
    if (i % 50 == 0) body += "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell " + n + "</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
  }
  body += "<w:sectPr><w:headerReference w:type=\"first\" r:id=\"rIdH2\"/></w:sectPr>";
  // rIdMissing is left out of the relationships on purpose. It is named in paragraphs 60 and 180,
  // which gives the count of 2 expected below.
  auto parts = test_docx::Parts(body,
                                "<Relationship Id=\"rIdH\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                "relationships/header\" Target=\"header1.xml\"/>"
                                "<Relationship Id=\"rIdH2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                "relationships/header\" Target=\"header2.xml\"/>"
                                "<Relationship Id=\"rIdBomb\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                "relationships/header\" Target=\"header3.xml\"/>");
  for (const char* h : {"word/header1.xml", "word/header2.xml"})
    parts[h] = "<?xml version=\"1.0\"?><w:hdr " + std::string(test_docx::kW) + "><w:p><w:r><w:t>" + h +
               "</w:t></w:r></w:p></w:hdr>";
  // One mebibyte of spaces packs down to very little. It lies above the ratio floor of 512 KiB set
  // in `read` and far above the ratio of 200, so this header is refused while the two small ones
  // are kept.
  parts["word/header3.xml"] = "<?xml version=\"1.0\"?><w:hdr " + std::string(test_docx::kW) + ">" +
                              std::string(1 << 20, ' ') + "</w:hdr>";
  const std::string docx = test_docx::Zip(parts);
  auto read = [&](std::size_t piece, int jobs) {
    engine::SetJobs(jobs);
    auto r = ReadDocxBytes(docx, "t.docx",
                           engine::ooxml::ReadLimits{.max_ratio = 200, .ratio_floor = 512 << 10, .piece_bytes = piece});
    // The number of jobs outlives the call, so it is set back to 0 before any check, and later
    // tests do not inherit it.
    engine::SetJobs(0);
    EXPECT_TRUE(r.ok());
    // On failure the error text takes the place of the dump, so the comparison with the whole
    // reading shows what went wrong.
    std::string out = r.ok() ? Dump(*r.document) + RunsDump(*r.document) : r.error->ToString();
    std::vector<std::string> diagnostics;
    for (const auto& d : r.diagnostics) diagnostics.push_back(d.ToString() + "\n");
    // The order of the diagnostics is not compared, but their text and number are. Reports
    // gathered from separate pieces must still add up to the same lines.
    std::sort(diagnostics.begin(), diagnostics.end());
    for (const std::string& d : diagnostics) out += d;
    return out;
  };
  // A piece size of 0 reads the body uncut; this is the reference for all the combinations below.
  // The checks that follow make sure the reference itself holds the special cases, as otherwise
  // equal but empty results would pass.
  const std::string whole = read(0, 1);
  EXPECT_NE(whole.find("paragraph 299"), std::string::npos);
  EXPECT_NE(whole.find("dropped\n"), std::string::npos) << whole.substr(whole.size() - 400);
  // Multiples of 13 below 300 run from 0 to 299, 24 in all, half of them even. A reading in pieces
  // has to add its counts into one line of 12, not report each piece apart.
  EXPECT_NE(whole.find("unknown element w:unknown0 passed over (12 times)\n"), std::string::npos);
  EXPECT_NE(whole.find("header or footer reference to a missing part passed over (2 times)"), std::string::npos);
  EXPECT_NE(whole.find("header3.xml: part not kept: zip bomb refused"), std::string::npos) << whole.substr(whole.size() - 800);
  // The space or line end that closes each string keeps "link #h5 " from matching #h50 and
  // "comment 7 " from matching comment 70. Paragraph 5 lies inside the field opened in paragraph
  // 0, so the anchor's own link must win over the field's there.
  for (const char* expected : {"kept /word/header1.xml\n", "kept /word/header2.xml\n", "link http://x/11 ", "link #h5 ",
                               "comment 7 ", "move move17 "})
    EXPECT_NE(whole.find(expected), std::string::npos) << expected;
  // Cut after every paragraph or table, and at a few paragraphs each.
  for (std::size_t piece : {std::size_t{1}, std::size_t{200}, std::size_t{4096}})
    for (int jobs : {1, 2, 5}) EXPECT_EQ(read(piece, jobs), whole) << piece << " bytes, " << jobs << " threads";
}

}  // namespace
