// The stories besides the main text (text boxes among them): their ranges in order with their
// types and pages, their revisions, widening to units, and copying out of them.

#include "host/embedded/embedded_host.h"

#include <gtest/gtest.h>

#include "engine/model/testing/dump.h"
#include "engine/model/testing/fixture.h"
#include "engine/model/testing/stories.h"
#include "world.h"

namespace {

using namespace embedded_host_test;
namespace model = engine::model;

// 10 units a line, 3 lines a page: the endnote's reference on page 1, the footnote's on page 2.
model::Document Stories() {
  model::Document doc = ParseFixture("Page one.¶¶¶Page two.¶");
  model::AddNote(doc, 16, 7, false, "[+Bob@2001-12-22T09:00:00:New] words here. And a second sentence.¶[Ta¤[-Cy:b]¤¦]¶");
  model::AddNote(doc, 2, 3, true, "Plain endnote.¶");
  model::AddHeaderFooter(doc, "word/footer1.xml", "default", "Foot [~Eve:note]¶", true);
  model::AddHeaderFooter(doc, "word/header1.xml", "default", "Head¶");
  return doc;
}

struct StoryWorld {
  StoryWorld() : wp({.layout = FixedMetricLayout(10, 3)}) {
    wp.Open(Stories(), "/docs/source.docx");
    app = wp.Objects().GetObject("Word.Application");
  }
  EmbeddedHost wp;
  host::Application app;
};

TEST(EmbeddedHost, StoryRangesInOrderWithTypesPagesAndRevisions) {
  StoryWorld w;
  const std::vector<host::Range> stories = w.app.ActiveDocument().StoryRanges().Enumerate();
  struct Expected {
    std::int32_t type, page, revisions;
    const char* text;
  } expected[] = {
      {host::wdMainTextStory, 2, 0, nullptr},  // the page of its end, as for any range
      {host::wdFootnotesStory, 2, 2, nullptr},
      {host::wdEndnotesStory, 1, 0, "Plain endnote.\r"},
      {host::wdPrimaryHeaderStory, 1, 0, "Head\r"},
      {host::wdPrimaryFooterStory, 1, 1, "Foot note\r"},
  };
  ASSERT_EQ(stories.size(), std::size(expected));
  for (std::size_t i = 0; i < stories.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(stories[i].StoryType(), expected[i].type);
    EXPECT_EQ(stories[i].Information(host::wdActiveEndPageNumber), expected[i].page);
    if (i > 0) {
      EXPECT_EQ(stories[i].Revisions().Count(), expected[i].revisions);
    }
    if (expected[i].text) {
      EXPECT_EQ(stories[i].Text(), expected[i].text);
    }
  }
  // A revision of a note reads from the note, and its range lies there.
  const host::Revision rev = stories[1].Revisions().Item(1);
  EXPECT_EQ(rev.Author(), "Bob");
  EXPECT_EQ(rev.Type(), host::wdRevisionInsert);
  EXPECT_EQ(rev.Range().StoryType(), host::wdFootnotesStory);
  EXPECT_EQ(rev.Range().Text(), "New");
  EXPECT_EQ(stories[1].Revisions().Item(2).Range().Information(host::wdWithInTable), host::True);
}

// Text boxes come last, one story each in the order of their shapes, on their shape's page.
TEST(EmbeddedHost, TextBoxesAreStoriesOnTheirShapesPage) {
  model::Document doc = Stories();
  model::AddTextBoxes(doc, 1, {"[-Gil:Old] box¶"});
  model::AddTextBoxes(doc, doc.main.Length() - 1, {"First [+Finn:in] box¶", "Second box¶"});
  EmbeddedHost wp({.layout = FixedMetricLayout(10, 3)});
  wp.Open(doc, "/docs/source.docx");
  const std::vector<host::Range> stories =
      wp.Objects().GetObject("Word.Application").ActiveDocument().StoryRanges().Enumerate();
  ASSERT_EQ(stories.size(), 8u);
  struct Expected {
    std::int32_t page, revisions;
    const char* text;
  } expected[] = {{1, 1, "Old box\r"}, {2, 1, "First in box\r"}, {2, 0, "Second box\r"}};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const host::Range& story = stories[5 + i];
    EXPECT_EQ(story.StoryType(), host::wdTextFrameStory);
    EXPECT_EQ(story.Information(host::wdActiveEndPageNumber), expected[i].page);
    EXPECT_EQ(story.Revisions().Count(), expected[i].revisions);
    EXPECT_EQ(story.Text(), expected[i].text);
  }
  const host::Revision rev = stories[6].Revisions().Item(1);
  EXPECT_EQ(rev.Author(), "Finn");
  EXPECT_EQ(rev.Range().StoryType(), host::wdTextFrameStory);
  EXPECT_EQ(rev.Range().Text(), "in");
  EXPECT_EQ(rev.Range().Information(host::wdActiveEndPageNumber), 2);
}

TEST(EmbeddedHost, ExpandWidensAStoryRangeToWholeUnits) {
  struct Case {
    std::int32_t unit;
    Span from, expect;
  } cases[] = {
      {host::wdParagraph, {1, 2}, {0, 39}},
      {host::wdParagraph, {1, 40}, {0, 41}},  // into the table's first cell
      {host::wdSentence, {1, 2}, {0, 16}},
      {host::wdSentence, {25, 26}, {16, 39}},
      {host::wdLine, {12, 13}, {10, 20}},  // the story laid out alone, 10 units a line
      {host::wdRow, {40, 41}, {39, 44}},
      {host::wdStory, {3, 3}, {0, 45}},
  };
  for (const Case& c : cases) {
    StoryWorld w;
    host::Range r = w.app.ActiveDocument().StoryRanges().Item(2);
    r.SetStart(c.from.first);
    r.SetEnd(c.from.second);
    r.Expand(c.unit);
    EXPECT_EQ(Span(r.Start(), r.End()), c.expect) << c.unit;
  }
}

// A copy out of a note keeps its revision marks; nothing is inserted into a note.
TEST(EmbeddedHost, AStoryRangeIsCopiedButNotEdited) {
  StoryWorld w;
  host::Range note = w.app.ActiveDocument().StoryRanges().Item(2);
  note.SetEnd(16);
  host::AutoTextEntries entries = w.app.NormalTemplate().AutoTextEntries();
  entries.Add({.Name = "piece", .Range = note});
  w.app.Documents().Add();
  entries.Item("piece").Insert({.Where = w.app.Selection().Range(), .RichText = true});
  EXPECT_EQ(Dump(w.wp.ActiveModel()), "{sect=nextpage}[+Bob@2001-12-22T09:00:00:New] words here. ¶\n");
  EXPECT_EQ(ErrorOf([&] { note.InsertAfter("x"); }), host::kErrCommandFailed);
  EXPECT_EQ(ErrorOf([&] { entries.Item("piece").Insert({.Where = note, .RichText = true}); }), host::kErrCommandFailed);
}

// A copy brings the headers and footers its sections name: a piece of a paragraph none, the
// last paragraph (its mark ends the section that names both) and the whole story both.
TEST(EmbeddedHost, ACopyBringsTheHeadersAndFootersItsSectionsName) {
  StoryWorld w;
  host::Document source = w.app.ActiveDocument();
  const std::int32_t end = source.Content().End();
  host::AutoTextEntries entries = w.app.NormalTemplate().AutoTextEntries();
  entries.Add({.Name = "piece", .Range = source.Range({.Start = 0, .End = 4})});
  entries.Add({.Name = "last", .Range = source.Range({.Start = end - 3, .End = end})});
  entries.Add({.Name = "whole", .Range = source.Content()});
  const std::vector<std::string> both{"word/footer1.xml", "word/header1.xml"};
  for (const auto& [name, want] : {std::pair{"piece", std::vector<std::string>{}}, std::pair{"last", both},
                                   std::pair{"whole", both}}) {
    w.app.Documents().Add();
    w.app.Selection().WholeStory();
    entries.Item(name).Insert({.Where = w.app.Selection().Range(), .RichText = true});
    std::vector<std::string> got;
    for (const auto& [part, story] : w.wp.ActiveModel().headers_footers) got.push_back(part);
    EXPECT_EQ(got, want) << name;
  }
}

}  // namespace
