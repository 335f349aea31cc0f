// Every document of the corpus reads, and what it says of itself agrees with the manifest.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/common/jobs.h"
#include "engine/model/testing/dump.h"
#include "engine/ooxml/docx_reader.h"
#include "support/corpus.h"

namespace {

using engine::ooxml::ReadDocx;

class Corpus : public testing::TestWithParam<std::string> {};

TEST_P(Corpus, Reads) {
  auto result = ReadDocx(std::string(MIRABEND_CORPUS_DIR) + "/" + GetParam());
  ASSERT_TRUE(result.ok()) << result.error->ToString();
  const auto& story = result.document->main;
  ASSERT_GT(story.Length(), 0);
  EXPECT_EQ(story.CharAt(story.Length() - 1), engine::model::kParagraphMark);
  EXPECT_EQ(story.CheckInvariants(), "");
  // Every character with a meaning of its own carries what goes with it, and only those.
  for (engine::model::Pos p = 0; p < story.Length(); ++p) {
    using namespace engine::model;
    char16_t c = story.CharAt(p);
    const Attributes& a = *story.AttrsAt(p);
    ASSERT_TRUE(a.props) << p;
    ASSERT_EQ(c == kParagraphMark || c == kCellOrRowMark, bool(a.mark)) << p;
    ASSERT_EQ(c == kObjectChar, bool(a.object)) << p;
    ASSERT_EQ(c == kNoteReference, bool(a.note)) << p;
  }
  // Every corpus document holds tracked changes somewhere; most in the main text.
  std::size_t revisions = story.RevisionsOverlapping(0, story.Length()).size();
  for (const auto& notes : {result.document->footnotes, result.document->endnotes})
    for (const auto& [id, s] : notes) revisions += s.RevisionsOverlapping(0, s.Length()).size();
  // Its only revisions stand on LISTNUM field codes (a w:numberingChange inside w:fldChar, an
  // inserted field without a result): the model holds field results, not codes.
  if (GetParam() != "Open-Xml-PowerTools/RP026-NumberingChange.docx") {
    EXPECT_GT(revisions, 0u);
  }
}

// A long body is parsed in pieces; cut small, every document must read the same.
TEST_P(Corpus, ReadsAlikeInPieces) {
  std::string path = std::string(MIRABEND_CORPUS_DIR) + "/" + GetParam();
  auto whole = ReadDocx(path);
  auto pieces = ReadDocx(path, engine::ooxml::ReadLimits{.piece_bytes = 1000});
  ASSERT_TRUE(whole.ok() && pieces.ok());
  EXPECT_EQ(engine::model::Dump(*pieces.document), engine::model::Dump(*whole.document));
}

// Everything a reading gave: the stories (main, notes, headers and footers, comments) and the
// diagnostics in their order.
std::string Everything(const engine::ooxml::ReadResult& r) {
  if (!r.ok()) return r.error->ToString();
  const engine::model::Document& doc = *r.document;
  std::string out = engine::model::Dump(doc);
  for (const auto* notes : {&doc.footnotes, &doc.endnotes})
    for (const auto& [id, story] : *notes) out += "note " + std::to_string(id) + ": " + engine::model::DumpStory(story);
  for (const auto& [name, story] : doc.headers_footers) out += name + ": " + engine::model::DumpStory(story);
  for (const auto& [id, c] : doc.defs->comments) out += "comment " + std::to_string(id) + ": " + engine::model::DumpStory(c.body);
  for (const auto& d : r.diagnostics) out += d.ToString() + "\n";
  return out;
}

// Parts are inflated and parsed side by side and ahead of their reading: one thread or four
// read every document alike, diagnostics and their order included.
TEST_P(Corpus, ReadsAlikeWithAnyNumberOfThreads) {
  std::string path = std::string(MIRABEND_CORPUS_DIR) + "/" + GetParam();
  const engine::ooxml::ReadLimits pieces{.piece_bytes = 1000};
  engine::SetJobs(1);
  const std::string one = Everything(ReadDocx(path, pieces));
  engine::SetJobs(4);
  const std::string four = Everything(ReadDocx(path, pieces));
  engine::SetJobs(0);
  EXPECT_EQ(four, one);
}

INSTANTIATE_TEST_SUITE_P(All, Corpus, testing::ValuesIn(test_support::CorpusFiles()), test_support::FileCaseName);

}  // namespace
