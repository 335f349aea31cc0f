// The revisions of footnotes, endnotes, headers and text boxes: counted, noted with their story
// named and copied with their element after the main text's, whose notes stay as they were.

#include <gtest/gtest.h>

#include <string>

#include "engine/model/testing/fixture.h"
#include "engine/model/testing/stories.h"
#include "run/harness.h"

namespace {

using engine::model::Document;
using run_test::RunSetup;
using Answers = ui::ScriptedAnswers;
using Element = ui::Element;

namespace model = engine::model;

// 30 units a line, 6 lines a page: "Body" on page 1, the footnote's reference on page 2.
const char* kMain =
    "Body [+Alice@2001-12-21T10:00:00:text] one.¶¶¶¶¶¶"
    "Second page, with a note here.¶Last line.¶";

// Without `changes`, the same stories with no revisions in them.
Document WithStories(bool changes = true) {
  Document doc = model::ParseFixture(kMain);
  const model::Pos ref = static_cast<model::Pos>(std::u16string_view(u"Body text one.¶¶¶¶¶¶Second page, with a note").size());
  model::AddNote(doc, ref, 2, false,
          changes ? "Note [+Bob@2001-12-22T09:00:00:added] words.¶Its second paragraph.¶" : "Note added words.¶");
  model::AddNote(doc, 4, 5, true, changes ? "Endnote [-Carol@2001-12-23T08:00:00:gone ]text.¶" : "Endnote gone text.¶");
  model::AddHeaderFooter(doc, "word/header1.xml", "first",
                         changes ? "Title [+Dave@2001-12-24T07:00:00:page] header¶" : "Title page header¶");
  model::AddHeaderFooter(doc, "word/header2.xml", "default", changes ? "[~Eve@2001-12-24T07:30:00:Plain] header¶" : "Plain header¶");
  model::EditSection(doc, doc.main.Length() - 1, [](model::SectionProps& s) { s.title_page = true; });
  return doc;
}

RunSetup RunOn(Document doc, Answers answers = {}) {
  RunSetup s;
  s.document = std::move(doc);
  s.answers = answers;
  return s;
}

std::string After(const std::string& text, const std::string& from) {
  const auto at = text.find(from);
  return at == std::string::npos ? "" : text.substr(at);
}

TEST(StoryWalk, NotesNameTheirStoryAndPageAndTheElementFollows) {
  const run_test::Ran ran = run_test::Run(RunOn(WithStories(), {.several_per_element = false}));
  ASSERT_EQ(ran.outcome.ending, run::Ending::ResultMade);
  // The main text's one, the footnote's, the endnote's, the first-page header's and the
  // default header's formatting change.
  EXPECT_EQ(ran.messages, (std::vector<std::string>{"5 Revisions found"}));
  EXPECT_EQ(After(ran.result_text, "Footnote"),
            "Footnote 1: Page 2   Bob   22.12.2001 09:00:00Note added words.\r"
            "Endnote 1: Page 1   Carol   23.12.2001 08:00:00Endnote gone text.\r"
            "Header (page 1): Page 1   Dave   24.12.2001 07:00:00Title page header\r"
            "\r\r")
      << ran.result;
  // The stories' revision marks come along, and the notes' own marks become their numbers.
  EXPECT_NE(ran.result.find("[+Bob@2001-12-22T09:00:00:added]"), std::string::npos) << ran.result;
  EXPECT_NE(ran.result.find("[-Carol@2001-12-23T08:00:00:gone ]"), std::string::npos) << ran.result;
  EXPECT_NE(ran.result.find("[+Dave@2001-12-24T07:00:00:page]"), std::string::npos) << ran.result;
}

// A shape with a text box on the second page, whose story holds changes with `changes`.
Document WithTextBox(Document doc, bool changes) {
  model::AddTextBoxes(doc, doc.main.Length() - 3,
                      {changes ? "Box [+Finn@2001-12-25T06:00:00:new] words.¶" : "Box new words.¶"});
  return doc;
}

// The main text's notes and copies are the same bytes with or without changes in other stories
// (a text box's among them): those come after them.
TEST(StoryWalk, TheMainTextsPartIsUnchanged) {
  for (Element element : {Element::Paragraphs, Element::Sentences, Element::Lines})
    for (bool several : {false, true}) {
      const Answers answers{.element = element, .several_per_element = several};
      const run_test::Ran without = run_test::Run(RunOn(WithTextBox(WithStories(false), false), answers));
      const run_test::Ran with = run_test::Run(RunOn(WithTextBox(WithStories(true), true), answers));
      ASSERT_EQ(without.messages, (std::vector<std::string>{"1 Revisions found"}));
      // All but the result's closing paragraphs, which the stories' part comes before.
      const std::string main_part = without.result.substr(0, without.result.rfind("{align=center}[^b sz=22:¶]"));
      EXPECT_EQ(with.result.substr(0, main_part.size()), main_part) << without.result << "\n----\n" << with.result;
      EXPECT_NE(with.result.find("Footnote 1: Page 2", main_part.size()), std::string::npos) << with.result;
      EXPECT_NE(with.result.find("Text box 1: Page 2", main_part.size()), std::string::npos) << with.result;
    }
}

TEST(StoryWalk, ElementsOfEachMode) {
  struct Case {
    Element element;
    bool several;
    const char* expected;  // the footnote's part of the result text
  } cases[] = {
      {Element::Sentences, false, "Footnote 1: Page 2   Bob   22.12.2001 09:00:00Note added words.\r"},
      {Element::Paragraphs, true, "Footnote 1: Page 2   Bob   22.12.2001 09:00:00Note added words.\r"},
      // Three lines of a story laid out alone: its first line and the two below.
      {Element::Lines, false,
       "Footnote 1: Page 2   Bob   22.12.2001 09:00:00Note added words.\rIts second paragraph.\r"},
  };
  for (const Case& c : cases) {
    const run_test::Ran ran = run_test::Run(RunOn(WithStories(), {.element = c.element, .several_per_element = c.several}));
    const std::string text = After(ran.result_text, "Footnote");
    EXPECT_EQ(text.substr(0, text.find("Endnote")), c.expected) << static_cast<int>(c.element);
  }
}

// Page mode copies the page of the note's reference or the header once, after the main text's
// pages, and none the walk has copied already.
TEST(StoryWalk, PageModeCopiesTheStorysPageOnce) {
  const run_test::Ran ran = run_test::Run(RunOn(WithStories(), {.element = Element::Pages}));
  ASSERT_EQ(ran.messages, (std::vector<std::string>{"Done !!!"}));
  const std::string body = After(ran.result_text, "Body");
  EXPECT_EQ(body.find("Body", 1), std::string::npos) << body;  // page 1 once: the main text's and the endnote's
  EXPECT_NE(body.find("Second page"), std::string::npos) << body;  // page 2: the footnote's
  EXPECT_EQ(body.find("Second page", body.find("Second page") + 1), std::string::npos) << body;
}

// Searching from the insertion point takes the stories whose page (the reference's, the
// header's) lies at or after it.
TEST(StoryWalk, FromTheInsertionPointOnlyStoriesOnItsPagesOrLater) {
  RunSetup s = RunOn(WithStories(), {.search_from_beginning = false});
  s.start = s.end = 25;  // on page 2
  const run_test::Ran ran = run_test::Run(s);
  // The footnote's, and the formatting change of the header first shown on page 2 (page 1 has
  // the title page's): several per element, its element comes without a note.
  EXPECT_EQ(ran.messages, (std::vector<std::string>{"2 Revisions found"}));
  EXPECT_NE(ran.result_text.find("Footnote 1: Page 2"), std::string::npos) << ran.result_text;
  EXPECT_NE(ran.result_text.find("words.\rPlain header\r"), std::string::npos) << ran.result_text;
  EXPECT_EQ(ran.result_text.find("Endnote"), std::string::npos) << ran.result_text;
  EXPECT_EQ(ran.result_text.find("Title page header"), std::string::npos) << ran.result_text;
}

// With the comments shown, a comment anchored in a footnote follows the footnote's element.
TEST(StoryWalk, ACommentInANoteFollowsItsElement) {
  Document doc = WithStories();
  model::Story& note = doc.footnotes[2];
  note.MapAttrs(0, 4, [](const model::AttrPtr& old) {
    auto a = std::make_shared<model::Attributes>(*old);
    a->comments = std::make_shared<std::vector<int>>(std::vector<int>{4});
    return model::AttrPtr(a);
  });
  model::Comment c;
  c.id = 4;
  c.author = "Gus";
  c.body = model::ParseFixtureStory("Check this note.¶");
  doc.MutableDefs().comments[4] = c;
  RunSetup s = RunOn(doc, {.several_per_element = false});
  s.show_comments = true;
  const run_test::Ran ran = run_test::Run(s);
  EXPECT_NE(ran.result_text.find("Note added words.\rComment (Gus): Check this note.\rEndnote 1"), std::string::npos)
      << ran.result_text;
}

// A document whose only revisions stand in a header is a document with revisions.
TEST(StoryWalk, RevisionsOnlyInAHeaderMakeAResult) {
  Document doc = model::ParseFixture("Plain text.¶");
  model::AddHeaderFooter(doc, "word/header1.xml", "default", "[+Dave@2001-12-24T07:00:00:New] header¶");
  const run_test::Ran ran = run_test::Run(RunOn(doc));
  EXPECT_EQ(ran.messages, (std::vector<std::string>{"1 Revisions found"}));
  EXPECT_EQ(ran.questions.size(), 0u);
  EXPECT_EQ(After(ran.result_text, "Header"), "Header (page 1): Page 1   Dave   24.12.2001 07:00:00New header\r\r\r");

  // A header for even pages where the document has none: no page shows it, nor its changes.
  Document unseen = model::ParseFixture("Plain text.¶");
  model::AddHeaderFooter(unseen, "word/header1.xml", "even", "[+Dave@2001-12-24T07:00:00:New] header¶");
  const run_test::Ran none = run_test::Run(RunOn(unseen));
  EXPECT_EQ(none.outcome.ending, run::Ending::NoRevisions);
}

// Text boxes come after the other stories, numbered in the order of their shapes, on the page
// of their shape, each change noted and followed by its element with its marks.
TEST(StoryWalk, TextBoxesComeLastOnTheirShapesPage) {
  Document doc = WithStories();
  const model::Pos last_line = doc.main.Length() - static_cast<model::Pos>(std::u16string_view(u"Last line.¶").size());
  model::AddTextBoxes(doc, last_line, {"Box [+Finn@2001-12-25T06:00:00:new] words.¶Its second line.¶",
                                       "[-Gail@2001-12-25T06:30:00:Old ]box.¶"});
  const run_test::Ran ran = run_test::Run(RunOn(doc, {.several_per_element = false}));
  EXPECT_EQ(ran.messages, (std::vector<std::string>{"7 Revisions found"}));
  EXPECT_EQ(After(ran.result_text, "Header (page 1)"),
            "Header (page 1): Page 1   Dave   24.12.2001 07:00:00Title page header\r"
            "Text box 1: Page 2   Finn   25.12.2001 06:00:00Box new words.\r"
            "Text box 2: Page 2   Gail   25.12.2001 06:30:00Old box.\r"
            "\r\r")
      << ran.result;
  EXPECT_NE(ran.result.find("[+Finn@2001-12-25T06:00:00:new]"), std::string::npos) << ran.result;
  EXPECT_NE(ran.result.find("[-Gail@2001-12-25T06:30:00:Old ]"), std::string::npos) << ran.result;

  // Page mode: the shape's page, once, after the main text's.
  Document paged = model::ParseFixture("[+Ann@2001-12-20T10:00:00:First] page.¶¶¶¶¶¶Second page here.¶");
  model::AddTextBoxes(paged, paged.main.Length() - 2, {"[+Finn@2001-12-25T06:00:00:Boxed]¶"});
  const run_test::Ran pages = run_test::Run(RunOn(paged, {.element = Element::Pages}));
  ASSERT_EQ(pages.outcome.ending, run::Ending::ResultMade);
  const std::string body = After(pages.result_text, "First page.");
  EXPECT_NE(body.find("Second page here"), std::string::npos) << body;
  EXPECT_EQ(body.find("Second page here", body.find("Second page here") + 1), std::string::npos) << body;
}

// A shape without text boxes, or whose boxes hold no change, adds nothing to the run.
TEST(StoryWalk, ShapesWithoutChangesAddNothing) {
  const run_test::Ran plain = run_test::Run(RunOn(WithStories(), {.several_per_element = false}));
  Document doc = WithStories();
  model::AddTextBoxes(doc, doc.main.Length() - 1, {"Plain box.¶"});
  model::AddTextBoxes(doc, doc.main.Length() - 1, {});
  const run_test::Ran ran = run_test::Run(RunOn(doc, {.several_per_element = false}));
  EXPECT_EQ(ran.messages, plain.messages);
  EXPECT_EQ(After(ran.result_text, "Footnote"), After(plain.result_text, "Footnote"));
  EXPECT_EQ(ran.result_text.find("Text box"), std::string::npos);
}

}  // namespace
