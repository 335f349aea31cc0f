// Moves and comments of real documents through reading and writing: moves keep their kind and
// their pairing by name and are written as w:moveFrom / w:moveTo between their range marks;
// comment anchors are carried by the characters they cover.

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <map>
#include <set>
#include <string>

#include "engine/model/text.h"
#include "engine/ooxml/docx_reader.h"
#include "engine/ooxml/docx_writer.h"
#include "support/corpus.h"

namespace {

using namespace engine;

// A failed read is recorded and gives an empty document; the tests then stop where they assert
// that moves or anchors were found.
model::Document ReadCorpus(const std::string& file) {
  auto r = ooxml::ReadDocx(test_support::CorpusPath(file));
  EXPECT_TRUE(r.ok()) << file;
  return r.ok() ? *r.document : model::Document{};
}

// Goes through the finished package, so zipping and the relationships between parts are covered as
// well as the XML.
model::Document ReadBack(const model::Document& doc) {
  auto r = ooxml::ReadDocxBytes(ooxml::WriteDocxBytes(doc), "result.docx");
  EXPECT_TRUE(r.ok()) << (r.error ? r.error->ToString() : "");
  return r.ok() ? *r.document : model::Document{};
}

// For each move name: characters moved from and moved to.
std::map<std::string, std::pair<int, int>> Moves(const model::Story& story) {
  // A name seen for the first time starts at {0, 0}, so a move with one half missing keeps a zero
  // that the test can catch. The two checks are independent: text moved here and then moved away
  // again counts on both sides, each under its own name. Counts are in UTF-16 units.
  std::map<std::string, std::pair<int, int>> out;
  story.ForEachRun(0, story.Length(), [&](model::Pos, std::u16string_view text, const model::Attributes& a) {
    if (a.deletion && a.deletion->move) out[a.deletion->move_name].first += static_cast<int>(text.size());
    if (a.insertion && a.insertion->move) out[a.insertion->move_name].second += static_cast<int>(text.size());
  });
  return out;
}

class CorpusMoves : public testing::TestWithParam<const char*> {};

// Looks first at the model, then at the XML written from it, then at the model read back. The XML
// step matters because a reader and a writer sharing the same mistake would still agree with each
// other.
TEST_P(CorpusMoves, ArePairedByNameAndWrittenBackAsMoves) {
  model::Document doc = ReadCorpus(GetParam());
  const auto moves = Moves(doc.main);
  ASSERT_FALSE(moves.empty());
  for (const auto& [name, counts] : moves) {
    EXPECT_FALSE(name.empty());
    EXPECT_GT(counts.first, 0) << name << ": nothing moved away";
    EXPECT_GT(counts.second, 0) << name << ": nothing moved here";
  }
  auto parts = ooxml::BuildDocxParts(doc);
  const std::string* main = parts.Find("word/document.xml");
  ASSERT_NE(main, nullptr);
  pugi::xml_document xml;
  ASSERT_TRUE(xml.load_buffer(main->data(), main->size()));
  for (const char* from : {"w:moveFrom", "w:moveTo"}) {
    // Gives w:moveFromRangeStart and w:moveFromRangeEnd, then the same pair for w:moveTo.
    const std::string start = std::string(from) + "RangeStart", end = std::string(from) + "RangeEnd";
    for (pugi::xpath_node n : xml.select_nodes(("//" + start).c_str())) {
      // Start and end are matched by id. The move's name is looked up on the start mark and must
      // be one the model knows.
      const std::string id = n.node().attribute("w:id").value();
      EXPECT_TRUE(xml.select_node(("//" + end + "[@w:id='" + id + "']").c_str())) << start << " " << id << " unclosed";
      EXPECT_TRUE(moves.count(n.node().attribute("w:name").value())) << n.node().attribute("w:name").value();
    }
    // XPath compares whole element names, so the range marks alone do not satisfy this: the moved
    // content itself must be there.
    EXPECT_TRUE(xml.select_node(("//" + std::string(from)).c_str())) << from << " not written";
  }
  EXPECT_FALSE(xml.select_node("//w:del[.//w:moveFrom]")) << "a move written inside a plain deletion";
  model::Document back = ReadBack(doc);
  // Compares names and both counts, so a renamed move fails just as a shortened one does.
  EXPECT_EQ(Moves(back.main), moves);
  // To the host a move is the deletion and insertion it is: the listed revisions are the same.
  EXPECT_EQ(back.main.RevisionsOverlapping(0, back.main.Length()), doc.main.RevisionsOverlapping(0, doc.main.Length()));
}

// Cases are named by index (Case0, Case1, ...) because the paths hold slashes, dots and dashes,
// which test names may not contain.
INSTANTIATE_TEST_SUITE_P(Corpus, CorpusMoves,
                         testing::Values("Codeuctivity-OpenXmlPowerTools/014-MovedParagraph.docx",
                                         "Open-Xml-PowerTools/RP015-MoveFrom-MoveTo.docx",
                                         "pandoc/track_changes_move.docx"),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// Each comment's anchored text, by id (the story's final mark left out: a range cannot end
// after it).
std::map<int, std::string> Anchors(const model::Story& story) {
  // Pieces are joined in document order, so an anchor that formatting splits into several runs
  // comes out as one text. A run under two overlapping comments is added to both.
  std::map<int, std::string> out;
  story.ForEachRun(0, story.Length() - 1, [&](model::Pos, std::u16string_view text, const model::Attributes& a) {
    if (a.comments)
      for (int id : *a.comments) out[id] += model::Utf16ToUtf8(text);
  });
  return out;
}

// Puts all compared fields into one string, so a single EXPECT_EQ covers them and a failure shows
// which differs. The parent is tested for presence, not value: a reply to comment 0 reads "reply
// to 0", a comment without a parent "reply to none".
std::string Described(const model::Comment& c) {
  return c.author + "|" + c.initials + "|" + c.date_text + "|" + model::Utf16ToUtf8(c.body.Text(0, c.body.Length())) +
         "|reply to " + (c.parent ? std::to_string(*c.parent) : "none") + (c.done ? "|done" : "");
}

class CorpusComments : public testing::TestWithParam<const char*> {};

// Checks only comments anchored in the main text, since the anchors drive every loop.
TEST_P(CorpusComments, KeepTheirAnchorsAndBodiesThroughWriting) {
  model::Document doc = ReadCorpus(GetParam());
  const auto anchors = Anchors(doc.main);
  ASSERT_FALSE(anchors.empty());
  for (const auto& [id, text] : anchors) EXPECT_TRUE(doc.defs->comments.count(id)) << "anchor of no comment " << id;
  auto parts = ooxml::BuildDocxParts(doc);
  const std::string* main = parts.Find("word/document.xml");
  ASSERT_NE(main, nullptr);
  pugi::xml_document xml;
  ASSERT_TRUE(xml.load_buffer(main->data(), main->size()));
  for (const auto& [id, text] : anchors) {
    const std::string at = "[@w:id='" + std::to_string(id) + "']";
    // Both range marks and the reference are needed for each id: the marks bound the covered text,
    // and the reference, which must sit directly in a run, ties the comment to its place.
    EXPECT_TRUE(xml.select_node(("//w:commentRangeStart" + at).c_str())) << id;
    EXPECT_TRUE(xml.select_node(("//w:commentRangeEnd" + at).c_str())) << id;
    EXPECT_TRUE(xml.select_node(("//w:r/w:commentReference" + at).c_str())) << id;
  }
  ASSERT_NE(parts.Find("word/comments.xml"), nullptr);
  model::Document back = ReadBack(doc);
  // The ids are the map's keys, so a comment renumbered in writing fails here even when its text
  // is the same.
  EXPECT_EQ(Anchors(back.main), anchors);
  for (const auto& [id, text] : anchors) {
    // Stops before at(), which throws when the id is missing.
    ASSERT_TRUE(back.defs->comments.count(id)) << id;
    EXPECT_EQ(Described(back.defs->comments.at(id)), Described(doc.defs->comments.at(id)));
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusComments,
                         testing::Values("Open-XML-SDK/Comment042.docx", "Open-XML-SDK/Comment020.docx",
                                         "Open-XML-SDK/Comment025.docx", "Aspose.Words-for-.NET/Revisions.docx",
                                         "Open-XML-SDK/Comment024.docx"),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
