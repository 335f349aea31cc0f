// The same documents read from .docx and from the .odt that LibreOffice saves of them give the
// same revisions (kind, author, date, text) and the same texts with every change accepted and
// with every change rejected. One LibreOffice process converts the whole corpus.
//
// Where LibreOffice's own conversion changes a document (it keeps some changes in forms of its
// own, or drops them), the document is listed in kKnown with the reason; the test then checks
// that the difference is still there, so that a fixed reader or converter shows up.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/model/testing/dump.h"
#include "engine/odf/odf_reader.h"
#include "engine/odf/odf_writer.h"
#include "engine/ooxml/docx_reader.h"
#include "engine/odf/soffice_batch.h"
#include "engine/odf/revision_reading.h"
#include "support/corpus.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;
using odf_test::Revision;

// Copies each corpus .docx into one folder, has LibreOffice convert the copies in a batch, and
// reads both forms. Suite setup fills the shared list of names and copies and the shared error
// text; both tests check the error first, then walk the list and pass over copies that have no
// .odt. One test reduces each pair to a report from Difference, empty when the two agree, and
// looks in kKnown for which outcome to expect. The other writes the .odt reading out again, reads
// that back and compares dumps by line.
std::string Show(const std::vector<Revision>& list, std::size_t at) {
  std::string s;
  // Prints up to five entries around `at`: 5 covers 3 to 7. The test against 2 keeps the unsigned
  // subtraction from wrapping, so 1 starts at 0. When this list is the shorter one, `at` may equal
  // its size, and the last two entries are still shown.
  for (std::size_t i = at > 2 ? at - 2 : 0; i < list.size() && i < at + 3; ++i) {
    std::string t;
    for (char c : list[i].text.substr(0, 70)) {
      switch (c) {
        case '\r': t += "¶"; break;
        case '\a': t += "¤"; break;
        case '\x01': t += "◆"; break;
        case '\x02': t += "†"; break;
        // The cast matters where char is signed: bytes from 0x80 up would be negative there and
        // count as control characters. With it, UTF-8 text passes through as it is.
        default: t += static_cast<unsigned char>(c) < 0x20 ? '|' : c;
      }
    }
    s += "  [" + std::to_string(i) + "] " + list[i].kind + " " + list[i].author + " " + list[i].date + " \"" + t + "\"\n";
  }
  return s;
}

// The first line where two dumps part, or "".
std::string FirstDifferentLine(const std::string& a, const std::string& b) {
  // `i` ends at the first differing byte, and `line` is 1 plus the newlines passed on the way.
  std::size_t i = 0, line = 1;
  while (i < a.size() && i < b.size() && a[i] == b[i]) line += a[i++] == '\n';
  // Both strings must run out together to be equal; if one is only the beginning of the other, the
  // code below reports the place where it stops.
  if (i == a.size() && i == b.size()) return {};
  // Start of the line that holds byte `i`: for "ab\ncd" against "ab\nce", `i` is 4, the newline is
  // at 2 and `from` is 3. rfind also looks at `i` itself, so a newline exactly there would give i
  // + 1; min brings that back to `i`.
  const std::size_t from = std::min(a.rfind('\n', i) == std::string::npos ? 0 : a.rfind('\n', i) + 1, i);
  // `from` is never past the end of either string, so substr does not throw. Without a further
  // newline find returns npos, the difference stays huge, and the limit of 300 bytes decides.
  auto rest = [&](const std::string& s) { return s.substr(from, std::min<std::size_t>(s.find('\n', i) - from, 300)); };
  // The labels fit the round-trip test, which passes the rewritten document as `a` and the first
  // reading as `b`.
  return "line " + std::to_string(line) + "\n  ours:  " + rest(a) + "\n  first: " + rest(b);
}

// "" when equal, else where they part.
std::string Difference(const model::Document& docx, const model::Document& odt) {
  // Only the main stories are compared here.
  auto a = odf_test::Revisions(docx.main), b = odf_test::Revisions(odt.main);
  // Runs to the longer length, so that a revision extra or missing at the end counts as a
  // difference. Each index is checked against its own list before use.
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    if (i < a.size() && i < b.size() && a[i] == b[i]) continue;
    std::string where;
    // The byte position is given only when the texts differ; a difference elsewhere in the
    // revision has to be read from the two listings.
    if (i < a.size() && i < b.size() && a[i].text != b[i].text) {
      std::size_t k = 0;
      while (k < a[i].text.size() && k < b[i].text.size() && a[i].text[k] == b[i].text[k]) ++k;
      where = " (texts part at byte " + std::to_string(k) + ": \"" + a[i].text.substr(k, 30) + "\" / \"" +
              b[i].text.substr(k, 30) + "\")";
    }
    return "revision " + std::to_string(i) + where + " of " + std::to_string(a.size()) + "/" + std::to_string(b.size()) +
           "\n docx:\n" + Show(a, i) + " odt:\n" + Show(b, i);
  }
  // Reached only when every revision matched, so the first revision that differs is always
  // reported ahead of any difference in the whole texts.
  for (bool accept : {true, false}) {
    std::string x = odf_test::Accepted(docx.main, accept), y = odf_test::Accepted(odt.main, accept);
    if (x == y) continue;
    std::size_t k = 0;
    while (k < x.size() && k < y.size() && x[k] == y[k]) ++k;
    // The excerpt is 60 bytes and starts 20 before the parting where there are that many: `k` = 50
    // shows bytes 30 to 89, `k` = 5 starts at 0.
    return std::string(accept ? "accepted" : "rejected") + " text differs at byte " + std::to_string(k) + ": docx \"" +
           x.substr(k > 20 ? k - 20 : 0, 60) + "\" odt \"" + y.substr(k > 20 ? k - 20 : 0, 60) + "\"";
  }
  return {};
}

// Why LibreOffice's .odt of a corpus document reads differently from the .docx (LibreOffice 7.4).
constexpr const char* kRows =
    "inserted or deleted table rows and cells: LibreOffice keeps them as changes of the cells' text only, so the "
    "cell and row marks lose their revision and one change becomes one per cell";
constexpr const char* kProps =
    "property changes of tables, rows, cells, sections or paragraph marks: LibreOffice drops them when it saves ODF";
constexpr const char* kParaFmt =
    "paragraph and numbering property changes: LibreOffice saves them as a format change over the paragraph's "
    "text, not its mark";
constexpr const char* kDateField = "a date field: LibreOffice recomputes it, so it shows the day of the conversion";
constexpr const char* kMath = "changes inside an equation: LibreOffice makes the equation an object without them";
constexpr const char* kNoteRef =
    "a format change of a note reference: LibreOffice drops it (and keeps the deleted note as a deletion beside it)";
constexpr const char* kEdgeMark =
    "a change of the story's last paragraph mark, or of the mark before a table: LibreOffice ends the change "
    "before the mark";
constexpr const char* kMarkAfter =
    "insertions side by side at one paragraph end: LibreOffice's change-end after the mark gives the mark to the "
    "other insertion";
constexpr const char* kPageBreak = "a page break character: LibreOffice makes it a break before the next paragraph";
constexpr const char* kZeroWidth =
    "LibreOffice adds zero-width characters (U+200B, U+200D) around objects and comment anchors inside a change";
constexpr const char* kToc =
    "a table of contents: LibreOffice rebuilds it as an index section, with a paragraph less before it or a tab "
    "more in it";
constexpr const char* kStacked =
    "paragraph marks inserted and then deleted by another author: LibreOffice keeps only the deletion";
constexpr const char* kNoneKept =
    "changes in content controls, moves and right-to-left text here: LibreOffice's .odt keeps none or other ones";
constexpr const char* kForm = "a form field's text: LibreOffice keeps its line end, which ODF reads as a space";

// Keyed by the corpus name as CorpusFiles gives it. An entry turns the expectation around: the
// document must differ, and the test fails once it reads the same. The reason is only printed in
// that failure, so any difference satisfies the entry, whatever its cause.
const std::map<std::string, const char*> kKnown = {
    {"Codeuctivity-OpenXmlPowerTools/006-DeletedTableRow.docx", kRows},
    {"Codeuctivity-OpenXmlPowerTools/007-InsertedTableRow.docx", kRows},
    {"Open-XML-SDK/Document__TestFiles.docx", kRows},
    {"Open-XML-SDK/Complex01.docx", kRows},
    {"Open-XML-SDK/Document.docx", kRows},
    {"Open-XML-SDK/Strict01.docx", kRows},
    {"Open-Xml-PowerTools/RevisionTracking.docx", kRows},
    {"Open-Xml-PowerTools/TrackedRevisions.docx", kRows},
    {"Open-Xml-PowerTools/HC031-Complicated-Document.docx", kRows},
    {"Open-Xml-PowerTools/RA001-Tracked-Revisions-01.docx", kRows},
    {"Open-Xml-PowerTools/RA001-Tracked-Revisions-02.docx", kRows},
    {"Open-Xml-PowerTools/RP009-Deleted-Table-Row.docx", kRows},
    {"Open-Xml-PowerTools/RP010-Inserted-Table-Row.docx", kRows},
    {"Open-Xml-PowerTools/RP011-Multiple-Deleted-Rows.docx", kRows},
    {"Open-Xml-PowerTools/RP012-Multiple-Inserted-Rows.docx", kRows},
    {"Open-Xml-PowerTools/RP034-Deleted-Cells.docx", kRows},
    {"Open-Xml-PowerTools/RP035-Inserted-Cells.docx", kRows},
    {"Open-Xml-PowerTools/RP036-Vert-Merged-Cells.docx", kRows},
    {"Aspose.Words-for-.NET/Document.CompareOptions Gold.docx", kRows},
    {"Aspose.Words-for-.NET/Cell revisions.docx", kRows},
    {"Aspose.Words-for-.NET/Revisions__Document.docx", kProps},
    {"Codeuctivity-OpenXmlPowerTools/020-SectionPropertiesChange.docx", kProps},
    {"Codeuctivity-OpenXmlPowerTools/021-TableGridChange.docx", kProps},
    {"Codeuctivity-OpenXmlPowerTools/022-TablePropertiesChange.docx", kProps},
    {"Codeuctivity-OpenXmlPowerTools/023-CellPropertiesChange.docx", kProps},
    {"Codeuctivity-OpenXmlPowerTools/024-RowPropertiesChange.docx", kProps},
    {"Open-XML-SDK/sectPr-Previous Section Properties-rsidSelect-004B4C75.docx", kProps},
    {"Open-XML-SDK/BackgroundReport - THE WORKING GROUP ON INTERNET GOVERNANCE.docx", kProps},
    {"Open-Xml-PowerTools/RP021-Inserted-Numbering-Properties.docx", kProps},
    {"Open-Xml-PowerTools/RP024-ParagraphMark-rPr-Change.docx", kProps},
    {"Open-Xml-PowerTools/RP027-Change-Section.docx", kProps},
    {"Open-Xml-PowerTools/RP028-Table-Grid-Change.docx", kProps},
    {"Open-Xml-PowerTools/RP029-Table-Row-Props-Change.docx", kProps},
    {"Open-Xml-PowerTools/RP030-Table-Row-Props-Change.docx", kProps},
    {"Open-Xml-PowerTools/RP031-Table-Prop-Change.docx", kProps},
    {"Open-Xml-PowerTools/RP032-Table-Prop-Change.docx", kProps},
    {"Open-Xml-PowerTools/RP033-Table-Prop-Ex-Change.docx", kProps},
    {"python-mammoth/font-colors.docx", kProps},
    {"Aspose.Words-for-.NET/Paragraph.IsFormatRevision.docx", kParaFmt},
    {"Aspose.Words-for-.NET/Format revision.docx", kParaFmt},
    {"Codeuctivity-OpenXmlPowerTools/004-InsertedNumberingProperties.docx", kParaFmt},
    {"Codeuctivity-OpenXmlPowerTools/005-InsertedNumberedParagraph.docx", kParaFmt},
    {"Codeuctivity-OpenXmlPowerTools/017-NumberingChange.docx", kParaFmt},
    {"Codeuctivity-OpenXmlPowerTools/018-ParagraphPropertiesChange.docx", kParaFmt},
    {"Open-Xml-PowerTools/RP022-NumberingChange.docx", kParaFmt},
    {"Open-Xml-PowerTools/RP023-NumberingChange.docx", kParaFmt},
    {"Open-Xml-PowerTools/RP025-Paragraph-Props-Change.docx", kParaFmt},
    {"Codeuctivity-OpenXmlPowerTools/003-DeletedFieldCode.docx", kDateField},
    {"Codeuctivity-OpenXmlPowerTools/008-InsertedFieldCode.docx", kDateField},
    {"Open-Xml-PowerTools/RP019-Deleted-Field-Code.docx", kDateField},
    {"Open-Xml-PowerTools/RP020-Inserted-Field-Code.docx", kDateField},
    {"Codeuctivity-OpenXmlPowerTools/011-InsertedMathChar.docx", kMath},
    {"Codeuctivity-OpenXmlPowerTools/012-DeletedMathChar.docx", kMath},
    {"Open-Xml-PowerTools/RP013-Deleted-Math-Control-Char.docx", kMath},
    {"Open-Xml-PowerTools/RP014-Inserted-Math-Control-Char.docx", kMath},
    {"Open-Xml-PowerTools/WC012-Math-After.docx", kMath},
    {"Aspose.Words-for-.NET/InlineStory.Revisions.docx", kNoteRef},
    {"Aspose.Words-for-.NET/Revision footnotes.docx", kNoteRef},
    {"Open-Xml-PowerTools/RP038-Inserted-Paras-at-End.docx", kEdgeMark},
    {"Open-Xml-PowerTools/RP039-Inserted-Paras-at-End.docx", kEdgeMark},
    {"Open-Xml-PowerTools/RP042-Deleted-Para-Mark-at-End.docx", kEdgeMark},
    {"Open-Xml-PowerTools/RP049-Deleted-Para-Before-Table.docx", kEdgeMark},
    {"Open-Xml-PowerTools/RP047-Inserted-and-Deleted-Paragraph-Mark.docx", kEdgeMark},
    {"Aspose.Words-for-.NET/Paris Trip1 Compared to Paris Trip2.docx", kMarkAfter},
    {"docx4j/unmarshallFromTemplateDirtyExample.docx", kMarkAfter},
    {"Open-Xml-PowerTools/Jupiter.docx", kMarkAfter},
    {"docx4j/sample-docx__word.docx", kPageBreak},
    {"docx4j/sample-docx.docx", kPageBreak},
    {"docx4j/sample-docx__sample-docs.docx", kPageBreak},
    {"docx4j/sample-docxv2.docx", kPageBreak},
    {"Open-XML-SDK/Comment020.docx", kZeroWidth},
    {"Open-XML-SDK/Comment042.docx", kZeroWidth},
    {"Open-Xml-PowerTools/WC066-Textbox-Before-Ins-Mod.docx", kZeroWidth},
    {"Open-XML-SDK/632399964516872542 1.docx", kToc},
    {"Open-Xml-PowerTools/RP052-Deleted-Para-Mark.docx", kToc},
    {"Aspose.Words-for-.NET/ShowRevisionBalloons.docx", kStacked},
    {"Open-Xml-PowerTools/RP004-Deleted-Text-in-CC.docx", kNoneKept},
    {"Open-Xml-PowerTools/RP051-Arabic.docx", kNoneKept},
    {"Open-Xml-PowerTools/RP018-MoveFrom-MoveTo-CC.docx", kNoneKept},
    {"Open-Xml-PowerTools/DA224-TrackedRevisions.docx", kForm},

};

// The state is static because gtest makes a new fixture object for each test, while the conversion
// should run once and serve both tests.
class DocxOdt : public testing::Test {
 protected:
  // When MIRABEND_ODF_CONVERTED names a folder, copies and .odt files already in it are used again
  // and only what is absent is made. Otherwise the folder is a temporary one with the process id
  // in its name, which keeps runs at the same time apart.
  static void SetUpTestSuite() {
    const char* keep = std::getenv("MIRABEND_ODF_CONVERTED");
    dir_ = keep ? fs::path(keep) : fs::temp_directory_path() / ("mirabend-odf-compare-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    std::vector<odf_test::Conversion> todo;
    int n = 0;
    for (const std::string& file : test_support::CorpusFiles()) {
      // Copies are named by their place in the corpus list (c0.docx, c1.docx), so files of the
      // same name in different folders do not collide. A kept folder therefore fits only as long
      // as CorpusFiles gives the same files in the same order.
      const fs::path copy = dir_ / ("c" + std::to_string(n++) + ".docx");
      if (!fs::exists(copy)) fs::copy_file(test_support::CorpusPath(file), copy);
      // Recorded whether or not the conversion succeeds later; the tests look for the .odt
      // themselves.
      files_.emplace_back(file, copy.string());
      // The suffix is added to the full name, as in c0.docx.odt, and both tests build the path in
      // the same way.
      if (!fs::exists(copy.string() + ".odt")) todo.push_back({copy.string(), copy.string() + ".odt", "writer8"});
    }
    if (!todo.empty()) odf_test::ConvertAll(dir_, todo, error_);
    // The error survives only if every file had to be converted. If even one .odt was there
    // before, the message is dropped and the tests go on with the files that exist.
    if (!error_.empty() && todo.size() < files_.size()) error_.clear();  // the kept folder had them
  }
  // A folder named through the environment is left in place for the next run; only the temporary
  // one is deleted.
  static void TearDownTestSuite() {
    if (!std::getenv("MIRABEND_ODF_CONVERTED")) fs::remove_all(dir_);
  }
  static fs::path dir_;
  static std::vector<std::pair<std::string, std::string>> files_;  // corpus name, copy
  // Filled by ConvertAll; each test requires it to be empty before it opens a file.
  static std::string error_;
};
// Static members that are not inline need a definition outside the class, or the program does not
// link.
fs::path DocxOdt::dir_;
std::vector<std::pair<std::string, std::string>> DocxOdt::files_;
std::string DocxOdt::error_;

TEST_F(DocxOdt, SameRevisionsAndTexts) {
  ASSERT_EQ(error_, "");
  // A loop over an empty corpus would pass without having compared anything; this minimum prevents
  // that.
  ASSERT_GT(files_.size(), 100u);
  int compared = 0, same = 0;
  for (const auto& [name, copy] : files_) {
    auto docx = ooxml::ReadDocx(copy);
    // A .docx that our reader refuses is passed over, as is one without an .odt. An .odt that
    // exists but cannot be read is a failure and ends the test.
    if (!docx.ok()) continue;
    if (!fs::exists(copy + ".odt")) continue;
    auto odt = odf::ReadOdf(copy + ".odt");
    ASSERT_TRUE(odt.ok()) << name << ": " << odt.error->ToString();
    ++compared;
    const std::string diff = Difference(*docx.document, *odt.document);
    auto known = kKnown.find(name);
    if (known == kKnown.end()) {
      EXPECT_EQ(diff, "") << name;
      // Counts only documents outside kKnown, since those listed there are expected to differ.
      same += diff.empty();
    } else {
      EXPECT_NE(diff, "") << name << " reads the same from both now: take it out of kKnown (" << known->second << ")";
    }
  }
  // The last figure is the size of the table, not a count of the listed documents met in the loop.
  std::printf("%d of %d the same, %zu known to differ\n", same, compared, kKnown.size());
  // Skipped files do not fail by themselves, so this minimum catches a run in which nearly all of
  // them were skipped.
  EXPECT_GT(same, 60);
}

// LibreOffice's .odt read, written by us and read again, gives the same document.
TEST_F(DocxOdt, OdtRoundTripKeepsTheDump) {
  ASSERT_EQ(error_, "");
  int n = 0;
  // kKnown plays no part here: both sides come from the same .odt, so whatever LibreOffice changed
  // in converting is in both.
  for (const auto& [name, copy] : files_) {
    if (!fs::exists(copy + ".odt")) continue;
    auto first = odf::ReadOdf(copy + ".odt");
    ASSERT_TRUE(first.ok()) << name << ": " << first.error->ToString();
    // Written and read in memory, so the folder gets no further files.
    auto second = odf::ReadOdfBytes(odf::WriteOdtBytes(*first.document), name + " (ours)");
    ASSERT_TRUE(second.ok()) << name << ": " << second.error->ToString();
    EXPECT_EQ(FirstDifferentLine(model::Dump(*second.document), model::Dump(*first.document)), "") << name;
    // Footnotes are stories of their own, matched by id. The lookup must succeed before `it` is
    // used, hence the ASSERT.
    for (const auto& [id, note] : first.document->footnotes) {
      auto it = second.document->footnotes.find(id);
      ASSERT_NE(it, second.document->footnotes.end()) << name << ": footnote " << id;
      EXPECT_EQ(FirstDifferentLine(model::DumpStory(it->second), model::DumpStory(note)), "") << name << ": footnote " << id;
    }
    ++n;
  }
  // As in the other test, a minimum, because copies without an .odt are passed over silently.
  EXPECT_GT(n, 100);
}

}  // namespace
