// What we read of each document's tracked changes equals what pandoc reads: for every corpus
// document, the inserted and the deleted text of each author in document order, runs joined
// (whitespace removed on both sides: pandoc turns tabs and breaks into spaces and merges
// them). pandoc's own golden readings of its test documents are checked the same way, and
// their accepted and rejected texts against ours.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/ooxml/docx_reader.h"
#include "engine/model/text.h"
#include "support/command.h"
#include "support/corpus.h"
#include "support/pandoc.h"

namespace {

using namespace engine::model;

// "insertion author" -> text
using Revisions = std::map<std::string, std::string>;

struct Reading {
  Revisions revisions;
  std::string text;  // whole text (whitespace removed), pandoc only
  bool read = false;  // pandoc gave its reading (the filter's last line)
};


using test_support::Quote;

Reading RunPandoc(const std::string& args) {
  test_support::PandocReading pandoc = test_support::ReadWithPandoc(args);
  Reading r;
  for (const auto& span : pandoc.spans) r.revisions[span.kind + " " + span.author] += span.text;
  r.text = pandoc.text;
  r.read = pandoc.read;
  return r;
}

bool Invisible(char32_t c) {
  return c == ' ' || c == kTab || c == kLineBreak || c == kPageBreak || c == kColumnBreak || c == kParagraphMark ||
         c == kCellOrRowMark || c == kObjectChar || c == kNoteReference || c == '\n' || c == '\r' || c == '\f' ||
         c == '\v';
}

// Our reading: the main text, then each note in the order of its reference, as the filter
// orders pandoc's.
struct Ours {
  Revisions revisions;
  std::string accepted, rejected;
};

struct NoteAt {
  const NoteRef* ref;
  bool inserted, deleted;  // the reference's own revisions: a rejected insertion takes its note away
};

// `in_accepted` / `in_rejected`: whether this story's text belongs to the accepted and the rejected text.
void Walk(const Story& story, Ours& out, std::vector<NoteAt>* refs, bool in_accepted, bool in_rejected) {
  for (Pos p = 0; p < story.Length(); ++p) {
    char32_t c = story.CharAt(p);
    const Attributes& a = *story.AttrsAt(p);
    if (c >= 0xD800 && c < 0xDC00 && p + 1 < story.Length()) {
      char32_t lo = story.CharAt(p + 1);
      if (lo >= 0xDC00 && lo < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
        ++p;
      }
    }
    if (c == kNoteReference && a.note && refs) refs->push_back({a.note.get(), bool(a.insertion), bool(a.deletion)});
    if (Invisible(c)) continue;
    // pandoc writes these two as the Unicode characters.
    if (c == kNonBreakingHyphen) c = U'\u2011';
    if (c == kSoftHyphen) c = U'\u00AD';
    std::string u;
    AppendUtf8(u, c);
    if (a.insertion) out.revisions["insertion " + a.insertion->author] += u;
    if (a.deletion) out.revisions["deletion " + a.deletion->author] += u;
    if (!a.deletion && in_accepted) out.accepted += u;
    if (!a.insertion && in_rejected) out.rejected += u;
  }
}

void Walk(const Document& doc, Ours& out) {
  std::vector<NoteAt> refs;
  Walk(doc.main, out, &refs, true, true);
  for (const NoteAt& at : refs) {
    const auto& notes = at.ref->endnote ? doc.endnotes : doc.footnotes;
    auto it = notes.find(at.ref->id);
    if (it != notes.end()) Walk(it->second, out, nullptr, !at.deleted, !at.inserted);
  }
}

Ours ReadOurs(const std::string& path) {
  auto result = engine::ooxml::ReadDocx(path);
  Ours out;
  if (!result.ok()) {
    ADD_FAILURE() << result.error->ToString();
    return out;
  }
  Walk(*result.document, out);
  return out;
}

// One line per author and kind; an author whose revisions hold no visible text says nothing.
std::string Show(const Revisions& r) {
  std::string s;
  for (const auto& [k, v] : r)
    if (!v.empty()) s += "  " + k + ": " + v + "\n";
  return s;
}

// Documents where pandoc's reading is wrong, and why. The comparison is skipped for these only.
const char kNestedDeletion[] =
    "text inserted by one author and deleted by another (w:del inside w:ins): pandoc drops the deleted text";
const char kMath[] = "revisions inside an equation (OMML m:r): pandoc reads equations as TeX without revision spans";
const char kRows[] =
    "rows inserted or deleted as a whole (w:trPr/w:ins, w:trPr/w:del): pandoc counts only the runs marked themselves";
const char kUnreadable[] = "pandoc 2.17 cannot read the file (\"couldn't parse docx file: DocxError\")";

const std::map<std::string, std::string> kPandocWrong = {
    {"Aspose.Words-for-.NET/ShowRevisionBalloons.docx", kNestedDeletion},
    {"Open-XML-SDK/Comment020.docx", kNestedDeletion},
    {"Open-Xml-PowerTools/RP047-Inserted-and-Deleted-Paragraph-Mark.docx", kNestedDeletion},
    {"Aspose.Words-for-.NET/Cell revisions.docx",
     "inserted and deleted cells (w:tcPr/w:cellIns, w:cellDel): pandoc does not count their text"},
    {"Codeuctivity-OpenXmlPowerTools/011-InsertedMathChar.docx", kMath},
    {"Codeuctivity-OpenXmlPowerTools/012-DeletedMathChar.docx", kMath},
    {"Open-Xml-PowerTools/RP013-Deleted-Math-Control-Char.docx", kMath},
    {"Open-Xml-PowerTools/RP014-Inserted-Math-Control-Char.docx", kMath},
    {"Open-Xml-PowerTools/WC012-Math-After.docx", kMath},
    {"Open-Xml-PowerTools/RA001-Tracked-Revisions-01.docx", kRows},
    {"Open-Xml-PowerTools/RA001-Tracked-Revisions-02.docx", kRows},
    {"Open-XML-SDK/customXmlDelRangeStart-Custom XML Markup Deletion Start-val-author-special-chars.docx", kUnreadable},
    {"Open-XML-SDK/Strict01.docx", kUnreadable},
    {"Open-XML-SDK/sectPr-Previous Section Properties-rsidSelect-004B4C75.docx", kUnreadable},
    {"Open-Xml-PowerTools/RP051-Arabic.docx",
     "symbols of the Symbol font (w:sym w:char=\"F02A\"): pandoc maps them to Unicode (U+2217); the model keeps "
     "the font's code with the font, as the file holds it"},
    {"pandoc/track_changes_latex.docx",
     "w:ins and w:del without w:id: pandoc 2.17 passes them over; pandoc's own later golden reading "
     "(historical-track_changes_latex_all.native) agrees with ours, see PandocGoldens"},
};

// Documents whose whole text pandoc reads differently for reasons that are not revisions.
const char kEquations[] = "equations: pandoc writes them as TeX, the model holds their text";
const char kSymbols[] =
    "symbols of symbol fonts (w:sym, Symbol and Wingdings codes U+F0xx): pandoc maps them to Unicode or drops them; "
    "the model keeps the font's code with the font";
const char kSimpleFields[] = "pandoc 2.17 drops the results of simple fields (w:fldSimple DATE, SEQ)";

const std::map<std::string, std::string> kAcceptedTextDiffers = {
    {"Codeuctivity-OpenXmlPowerTools/008-InsertedFieldCode.docx", kSimpleFields},
    {"Open-Xml-PowerTools/Jupiter.docx", kSimpleFields},
    {"Open-XML-SDK/Complex01.docx", kEquations},
    {"Open-XML-SDK/Document__TestFiles.docx", kEquations},
    {"Open-XML-SDK/Document.docx", kEquations},
    {"Open-Xml-PowerTools/HC031-Complicated-Document.docx", kEquations},
    {"Open-XML-SDK/BackgroundReport - THE WORKING GROUP ON INTERNET GOVERNANCE.docx", kSymbols},
    {"Open-Xml-PowerTools/TestDocument.docx", kSymbols},
};

class PandocCorpus : public testing::TestWithParam<std::string> {};

TEST_P(PandocCorpus, SameRevisionText) {
  auto wrong = kPandocWrong.find(GetParam());
  if (wrong != kPandocWrong.end()) GTEST_SKIP() << wrong->second;
  std::string path = std::string(MIRABEND_CORPUS_DIR) + "/" + GetParam();
  Ours ours = ReadOurs(path);
  Reading theirs = RunPandoc("--track-changes=all " + Quote(path));
  ASSERT_TRUE(theirs.read) << "pandoc gave no reading";
  EXPECT_EQ(Show(ours.revisions), Show(theirs.revisions));
}

// The whole text with the changes accepted, and rejected: every character of the document.
TEST_P(PandocCorpus, SameAcceptedAndRejectedText) {
  auto wrong = kPandocWrong.find(GetParam());
  if (wrong != kPandocWrong.end()) GTEST_SKIP() << wrong->second;
  auto differs = kAcceptedTextDiffers.find(GetParam());
  if (differs != kAcceptedTextDiffers.end()) GTEST_SKIP() << differs->second;
  std::string path = std::string(MIRABEND_CORPUS_DIR) + "/" + GetParam();
  Ours ours = ReadOurs(path);
  Reading accepted = RunPandoc("--track-changes=accept " + Quote(path));
  ASSERT_TRUE(accepted.read) << "pandoc gave no reading";
  EXPECT_EQ(ours.accepted, accepted.text);
  Reading rejected = RunPandoc("--track-changes=reject " + Quote(path));
  ASSERT_TRUE(rejected.read) << "pandoc gave no reading";
  EXPECT_EQ(ours.rejected, rejected.text);
}

INSTANTIATE_TEST_SUITE_P(All, PandocCorpus, testing::ValuesIn(test_support::CorpusFiles()), test_support::FileCaseName);

// pandoc's golden readings of its own test documents.
struct Golden {
  const char* docx;
  const char* native;
  enum { All, Accept, Reject } mode;
};

const Golden kGoldens[] = {
    {"track_changes_insertion.docx", "track_changes_insertion_accept.native", Golden::Accept},
    {"track_changes_insertion.docx", "track_changes_insertion_reject.native", Golden::Reject},
    {"track_changes_insertion.docx", "track_changes_insertion_all.native", Golden::All},
    {"track_changes_deletion.docx", "track_changes_deletion_accept.native", Golden::Accept},
    {"track_changes_deletion.docx", "track_changes_deletion_reject.native", Golden::Reject},
    {"track_changes_deletion.docx", "track_changes_deletion_all.native", Golden::All},
    {"track_changes_move.docx", "track_changes_move_accept.native", Golden::Accept},
    {"track_changes_move.docx", "track_changes_move_reject.native", Golden::Reject},
    {"track_changes_move.docx", "track_changes_move_all.native", Golden::All},
    {"paragraph_insertion_deletion.docx", "paragraph_insertion_deletion_accept.native", Golden::Accept},
    {"paragraph_insertion_deletion.docx", "paragraph_insertion_deletion_reject.native", Golden::Reject},
    {"paragraph_insertion_deletion.docx", "paragraph_insertion_deletion_all.native", Golden::All},
    {"track_changes_scrubbed_metadata.docx", "track_changes_scrubbed_metadata.native", Golden::All},
    {"track_changes_latex.docx", "historical-track_changes_latex_all.native", Golden::All},
};

TEST(PandocGoldens, MatchOurReading) {
  for (const Golden& g : kGoldens) {
    SCOPED_TRACE(g.native);
    Ours ours = ReadOurs(std::string(MIRABEND_CORPUS_DIR) + "/pandoc/" + g.docx);
    Reading golden = RunPandoc("-f native " + Quote(std::string(MIRABEND_CORPUS_DIR) + "/pandoc-expected/" + g.native));
    ASSERT_TRUE(golden.read) << "pandoc could not read the golden file";
    switch (g.mode) {
      case Golden::All: EXPECT_EQ(Show(ours.revisions), Show(golden.revisions)); break;
      case Golden::Accept: EXPECT_EQ(ours.accepted, golden.text); break;
      case Golden::Reject: EXPECT_EQ(ours.rejected, golden.text); break;
    }
  }
}

}  // namespace
