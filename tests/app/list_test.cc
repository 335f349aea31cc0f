// mirabend --list: the changes of every story, as lines, CSV or JSON, and the filters.

#include <gtest/gtest.h>

#include <sstream>

#include "app/list_command.h"
#include "engine/layout/document_layout.h"
#include "engine/model/testing/fixture.h"
#include "engine/model/testing/stories.h"

namespace {

using app::FormatList;
using app::ListFormat;
using app::ListRevisions;
using engine::model::ParseFixture;

// Offsets count characters of the story with the markup taken away, end exclusive: "Hello " fills
// 0 to 5, so "world" is 6 to 11. The paragraph mark takes a position too, which puts "x" at 21.
TEST(List, OneLinePerRevisionTabSeparated) {
  auto doc = ParseFixture("Hello [+Ann@2024-01-02T03:04:05:world] and [-Bob:this]¶[~Cy@2024-05-06:x]y¶");
  // Without a layout the page column is "-", and an empty detail still leaves its tab before the
  // newline. This format has no context column, unlike CSV and JSON.
  EXPECT_EQ(FormatList(ListRevisions(doc), ListFormat::Lines),
            "1\tinsertion\tAnn\t2024-01-02T03:04:05\t-\t6\t11\tworld\tmain\t\n"
            "2\tdeletion\tBob\t\t-\t16\t20\tthis\tmain\t\n"
            "3\tformat\tCy\t2024-05-06T00:00:00\t-\t21\t22\tx\tmain\t\n");
}

// "a" and "b" share kind, author and date, so they merge although "b" stands inside a further
// wrapper. "c" differs only by its date, and that is enough to start a new entry.
TEST(List, AdjacentRunsOfOneRevisionAreOne_DifferentDatesAreTwo) {
  auto doc = ParseFixture("[+Ann@2024-01-01:a][*[+Ann@2024-01-01:b]][+Ann@2024-01-02:c]¶");
  auto list = ListRevisions(doc);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].text, "ab");
  EXPECT_EQ(list[1].text, "c");
}

TEST(List, MarksShownAsGlyphsAndTextCutAt80) {
  auto doc = ParseFixture("[+Ann:a→b¶c↵d¶][T[-Bob:x¤¦]]" "[+Eve:" + std::string(100, 'z') + "]¶");
  auto list = ListRevisions(doc);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].text, "a→b¶c↵d¶");
  EXPECT_EQ(list[1].text, "x¤¦");
  // The limit of 80 counts the ellipsis: 79 letters and "…".
  EXPECT_EQ(list[2].text, std::string(79, 'z') + "…");
  // Only the shown text is cut; the range still spans all 100 characters.
  EXPECT_EQ(list[2].end - list[2].start, 100);
}

TEST(List, PagesComeFromTheLayout) {
  // Five characters to a line, two lines to a page: "aaaa¶" "bbbb¶" | "cccc¶" ...
  auto doc = ParseFixture("[+A:a]aaa¶bbbb¶cc[-B:cc]¶dddd¶e[+A:e]ee¶");
  auto layout = engine::layout::MakeFixedMetricLayout(5, 2);
  // Rebuild must come before the listing, since the page numbers are read from the layout it
  // fills.
  layout->Rebuild(doc);
  auto list = ListRevisions(doc, layout.get());
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].page, 1);
  EXPECT_EQ(list[1].page, 2);
  EXPECT_EQ(list[2].page, 3);
  // The 17 characters reach just past the page column. Ann empty date leaves two tabs in a row,
  // and the page is now a number where a listing without a layout has "-".
  EXPECT_EQ(FormatList(list, ListFormat::Lines).substr(0, 17), "1\tinsertion\tA\t\t1\t");
}

TEST(List, FieldsThatWouldBreakTheFormatAreEscaped) {
  // The fixture notation has its own escape: two backslashes reach it and stand for one, so the
  // inserted text is "q" and a single backslash, which is why the range ends at 2.
  auto doc = ParseFixture("[+A\"n:q\\\\]¶");
  std::string json = FormatList(ListRevisions(doc), ListFormat::Json);
  EXPECT_EQ(json,
            "{\"revisions\": [\n {\"index\": 1, \"kind\": \"insertion\", \"author\": \"A\\\"n\", \"date\": \"\", \"page\": null, "
            "\"start\": 0, \"end\": 2, \"text\": \"q\\\\\", \"story\": \"main\", \"detail\": \"\", \"context\": \"q\\\\¶\"}\n],\n"
            " \"counts\": {\"total\": 1, \"authors\": {\"A\\\"n\": 1}, \"kinds\": {\"insertion\": 1}}}\n");
  // An empty list still gives a complete JSON object and a CSV header row, so a reader of either
  // can parse it; the line format has no header and gives nothing.
  EXPECT_EQ(FormatList({}, ListFormat::Json), "{\"revisions\": [],\n \"counts\": {\"total\": 0, \"authors\": {}, \"kinds\": {}}}\n");
  EXPECT_EQ(FormatList({}, ListFormat::Lines), "");
  EXPECT_EQ(FormatList({}, ListFormat::Csv), "index,kind,author,date,page,start,end,text,story,detail,context\r\n");
}

TEST(List, UnreadableFileIsOneLineAndStatusTwo) {
  std::ostringstream out, err;
  EXPECT_EQ(app::RunList({.file = "/nonexistent/x.docx"}, out, err), 2);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "mirabend: /nonexistent/x.docx: No such file or directory\n");
}

TEST(List, FullTextsAreNotCut) {
  auto doc = ParseFixture("[+Eve:" + std::string(100, 'z') + "]¶");
  // The third argument turns the cut off, for the text and for the context alike. The context is
  // the wider of the two: it takes in the paragraph mark outside the insertion.
  EXPECT_EQ(ListRevisions(doc, nullptr, true)[0].text, std::string(100, 'z'));
  EXPECT_EQ(ListRevisions(doc, nullptr, true)[0].context, std::string(100, 'z') + "¶");
}

// The nested insertion splits the deletion into several runs, yet the deletion stays one entry
// with the text "xyzw". Ann's date is the earlier one, so the order does not come from dates.
// "under 1" points to the enclosing entry by its printed index, which counts from 1.
TEST(List, AnInsertionUnderAnothersDeletionIsListedAfterIt) {
  auto doc = ParseFixture("a[-Bob@2024-02-02:x[+Ann@2024-01-01:yz]w]b¶");
  auto list = ListRevisions(doc);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].kind, "deletion");
  EXPECT_EQ(list[0].text, "xyzw");
  EXPECT_EQ(list[1].kind, "insertion");
  EXPECT_EQ(list[1].author, "Ann");
  EXPECT_EQ(list[1].text, "yz");
  EXPECT_EQ(list[1].start, 2);
  EXPECT_EQ(list[1].detail, "under 1");
}

TEST(List, NotesFollowTheMainTextWithTheirStory) {
  auto doc = ParseFixture("[+Ann:a]¶");
  // The map key becomes the number in the story's name: this note is "footnote 3" although it is
  // the first one.
  doc.footnotes[3] = engine::model::ParseFixtureStory("[-Bob:note]¶");
  doc.endnotes[7] = engine::model::ParseFixtureStory("[+Cy:end]¶");
  auto list = ListRevisions(doc);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].story, "main");
  EXPECT_EQ(list[1].story, "footnote 3");
  EXPECT_EQ(list[1].text, "note");
  EXPECT_EQ(list[2].story, "endnote 7");
}

// Text boxes after the other stories, numbered by their shapes' order, on their shape's page.
TEST(List, TextBoxesFollowTheOtherStoriesOnTheirShapesPage) {
  namespace model = engine::model;
  model::Document doc = ParseFixture("[+Ann:a] one.¶¶¶¶¶¶¶¶¶¶¶¶Two.¶");
  model::AddHeaderFooter(doc, "word/header1.xml", "default", "[+Bo:Head]¶");
  model::AddTextBoxes(doc, 1, {"[-Cy:first] box¶"});
  // The position is counted from the end after the first box was added, so it falls in the last
  // paragraph whatever that did to the length. At ten lines a page, the empty paragraphs push
  // "Two." to page 2, and both boxes with it.
  model::AddTextBoxes(doc, doc.main.Length() - 2, {"[+Di:second]¶", "a [~Ed:third]¶"});
  auto layout = engine::layout::MakeFixedMetricLayout(40, 10);
  layout->Rebuild(doc);
  auto list = ListRevisions(doc, layout.get());
  // This has to stop the test on a mismatch: the loop below runs to the list's size and would read
  // past the expected rows if the list were longer.
  ASSERT_EQ(list.size(), 5u);
  struct Row {
    const char* story;
    const char* kind;
    int page;
    const char* text;
  } expected[] = {{"main", "insertion", 1, "a"},
                  {"header", "insertion", 1, "Head"},
                  {"text box 1", "deletion", 1, "first"},
                  {"text box 2", "insertion", 2, "second"},
                  {"text box 3", "format", 2, "third"}};
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].story, expected[i].story) << i;
    EXPECT_EQ(list[i].kind, expected[i].kind) << i;
    EXPECT_EQ(list[i].page, expected[i].page) << i;
    EXPECT_EQ(list[i].text, expected[i].text) << i;
  }
  EXPECT_EQ(list[2].context, "first box¶");
}

// A comment anchored in a footnote and one in a header: their anchored text is the notes' and
// the header's, their page the reference's and the header's.
TEST(List, CommentsAnchoredInNotesAndHeaders) {
  namespace model = engine::model;
  model::Document doc = ParseFixture("Main [+Ann:a] text.¶");
  model::AddNote(doc, 2, 3, false, "Note words¶");
  model::AddHeaderFooter(doc, "word/header1.xml", "default", "Head words¶");
  // Ties a comment to the range from a up to b, in two halves that must carry the same id: the
  // mark on the characters' attributes and the definition in the document.
  auto anchor = [&](model::Story& story, model::Pos a, model::Pos b, int id, const char* text) {
    story.MapAttrs(a, b, [&](const model::AttrPtr& old) {
      // The attributes are held by shared pointer, so the change is made on a copy and cannot
      // reach other text that uses the same object. The new id list replaces any earlier one.
      auto attrs = std::make_shared<model::Attributes>(*old);
      attrs->comments = std::make_shared<std::vector<int>>(std::vector<int>{id});
      return model::AttrPtr(attrs);
    });
    model::Comment c;
    c.id = id;
    c.author = "Dee";
    c.body = model::ParseFixtureStory(text);
    doc.MutableDefs().comments[id] = c;
  };
  anchor(doc.footnotes[3], 5, 10, 1, "on the note¶");
  anchor(doc.headers_footers["word/header1.xml"], 0, 4, 2, "on the header¶");
  auto layout = engine::layout::MakeFixedMetricLayout(40, 10);
  layout->Rebuild(doc);
  std::vector<app::ListedRevision> comments;
  // The main text's insertion by Ann is listed as well, so the comments are picked out by kind.
  for (auto& r : ListRevisions(doc, layout.get()))
    if (r.kind == "comment") comments.push_back(r);
  ASSERT_EQ(comments.size(), 2u);
  EXPECT_EQ(comments[0].text, "words");
  // A comment's detail is its body without the closing paragraph mark.
  EXPECT_EQ(comments[0].detail, "on the note");
  EXPECT_EQ(comments[0].page, 1);
  EXPECT_EQ(comments[1].text, "Head");
  EXPECT_EQ(comments[1].context, "Head words¶");
  EXPECT_EQ(comments[1].page, 1);
}

// Sets just the three fields that the filter is asked about.
app::ListedRevision Made(const char* kind, const char* author, const char* date) {
  app::ListedRevision r;
  r.kind = kind;
  r.author = author;
  r.date = date;
  return r;
}

// An entry must pass each criterion that is set, while the values within one criterion are
// alternatives. An undated entry fails as soon as either date bound is set. Both bounds are
// inclusive: until 10:00:00 keeps Ann's 10:00:00Z. A bare day as the upper bound reaches to the
// day's end, so until 2024-03-01 keeps Ann at 10:00 but drops Bob at the following midnight.
TEST(ListFilter, KeepsWhatItsMembersName) {
  const app::ListedRevision ann = Made("insertion", "Ann", "2024-03-01T10:00:00Z");
  const app::ListedRevision bob = Made("move-from", "Bob", "2024-03-02T00:00:00Z");
  const app::ListedRevision undated = Made("comment", "Cy", "");
  struct Case {
    const char* name;
    app::ListFilter filter;
    bool ann, bob, undated;
  } cases[] = {
      {"nothing set keeps all", {}, true, true, true},
      {"one author", {.authors = {"Bob"}}, false, true, false},
      {"either author", {.authors = {"Ann", "Cy"}}, true, false, true},
      {"author names are exact", {.authors = {"ann"}}, false, false, false},
      {"since a day keeps that day", {.since = "2024-03-01"}, true, true, false},
      {"since a time", {.since = "2024-03-01T10:01"}, false, true, false},
      {"until a day keeps its whole day", {.until = "2024-03-01"}, true, false, false},
      {"until a time", {.until = "2024-03-01T10:00:00"}, true, false, false},
      {"a range", {.since = "2024-03-02", .until = "2024-03-02"}, false, true, false},
      {"kind move takes both halves", {.kinds = {"move"}}, false, true, false},
      {"kinds add up", {.kinds = {"insertion", "comment"}}, true, false, true},
      {"insertion is not move-to", {.kinds = {"insertion"}}, true, false, false},
      {"all at once", {.authors = {"Ann", "Bob"}, .since = "2024-03-01", .kinds = {"move"}}, false, true, false},
  };
  for (const Case& c : cases) {
    // Each case is tried on all three entries, and the message names the case and the author
    // because the failing line is the same for all.
    for (auto [r, kept] : {std::pair(&ann, c.ann), std::pair(&bob, c.bob), std::pair(&undated, c.undated)})
      EXPECT_EQ(c.filter.Keeps(r->kind, r->author, r->date), kept) << c.name << ": " << r->author;
  }
}

// Accepts a day, alone or with a time to the minute or second. A zone is refused here, although
// the dates being filtered may end in "Z".
TEST(ListFilter, IsoDates) {
  for (const char* good : {"2024-03-01", "2024-03-01T10:00", "2024-03-01T10:00:59"}) EXPECT_TRUE(app::IsIsoDate(good)) << good;
  for (const char* bad : {"", "2024-3-1", "2024-03-01T", "2024-03-01 10:00", "01.03.2024", "2024-03-01T10:00:00Z"})
    EXPECT_FALSE(app::IsIsoDate(bad)) << bad;
}

}  // namespace
