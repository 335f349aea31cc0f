// The final paragraph mark, inserting, deleting, live ranges and tracked edits.

#include "host/embedded/embedded_host.h"

#include <gtest/gtest.h>

#include "world.h"

namespace {

using namespace embedded_host_test;

// Checks what edits through the embedded host do to text, formatting, revisions, selections and
// live ranges. Tests build their own documents from fixture notation, edit them through a Range or
// the Selection, and compare positions or a dump of the model, so no state passes between them.
// Positions start at 0 and count paragraph marks as one character, and a span's end is exclusive.
// The document's final mark is never deleted, and nothing is inserted after it.
TEST(EmbeddedHost, CollapseToTheEndStandsBeforeTheFinalMark) {
  World w("ab¶cd¶");  // 6 positions, final mark at 5
  struct Case {
    Span sel;
    std::int32_t direction;
    Span expect;
  } cases[] = {
      {{0, 6}, host::wdCollapseEnd, {5, 5}},   {{3, 6}, host::wdCollapseEnd, {5, 5}},
      {{1, 3}, host::wdCollapseEnd, {3, 3}},   {{0, 6}, host::wdCollapseStart, {0, 0}},
      {{6, 6}, host::wdCollapseEnd, {5, 5}},
  };
  // One document serves every case, because selecting and collapsing change no text.
  for (const Case& c : cases) {
    w.Select(c.sel.first, c.sel.second);
    w.Sel().Collapse(c.direction);
    EXPECT_EQ(w.Bounds(), c.expect) << c.sel.first << "," << c.sel.second << " dir " << c.direction;
  }
}

TEST(EmbeddedHost, InsertAfterAtTheStoryEndGoesBeforeTheFinalMark) {
  World w("{align=center}ab¶");
  host::Range whole = w.Doc().Range();
  // The \r becomes a paragraph mark, so five characters join the three of "ab¶" and the range,
  // which still covers the whole story, ends at 8.
  whole.InsertAfter("cd\ref");
  EXPECT_EQ(w.ActiveDump(), "{align=center}abcd¶\n{align=center}ef¶\n");
  EXPECT_EQ(whole.Start(), 0);
  EXPECT_EQ(whole.End(), 8);
  w.Sel().WholeStory();
  w.Sel().InsertAfter("!");
  EXPECT_EQ(w.Doc().Content().Text(), "abcd\ref!\r");
  EXPECT_EQ(w.Bounds(), (Span{0, 9}));

  // The new paragraph mark takes the paragraph's formatting but not its section: the final
  // mark alone still ends the document's one section.
  World s("{align=center sect=nextpage}ab¶");
  s.Doc().Range().InsertAfter("cd\ref");
  EXPECT_EQ(s.ActiveDump(), "{align=center}abcd¶\n{align=center sect=nextpage}ef¶\n");
}

TEST(EmbeddedHost, InsertBeforeAndAfterExtendTheSelection) {
  struct Case {
    const char* name;
    Span sel;
    bool before;
    Span expect;
    const char* text;
  } cases[] = {
      {"after, insertion point", {2, 2}, false, {2, 4}, "ab--cd\r"},
      {"before, insertion point", {2, 2}, true, {2, 4}, "ab--cd\r"},
      {"after, selection", {1, 3}, false, {1, 5}, "abc--d\r"},
      {"before, selection", {1, 3}, true, {1, 5}, "a--bcd\r"},
  };
  // Each case needs a fresh document because the insertion changes the text. The selection grows
  // by the two characters on either side: {1, 3} becomes {1, 5} both times.
  for (const Case& c : cases) {
    World w("abcd¶", {c.sel.first, c.sel.second});
    if (c.before) w.Sel().InsertBefore("--");
    else w.Sel().InsertAfter("--");
    EXPECT_EQ(w.Bounds(), c.expect) << c.name;
    EXPECT_EQ(w.Doc().Content().Text(), c.text) << c.name;
  }
}

TEST(EmbeddedHost, InsertedTextTakesTheFormattingBeforeIt) {
  World w("[*bold]plain¶[^i:¶]");
  // Position 4 lies between the bold "bold" and "plain"; the new letter takes the bold from its
  // left.
  w.Doc().Range({.Start = 4, .End = 4}).InsertAfter("B");
  // After the "B", the first paragraph fills positions 0 to 10, so 11 starts the last one. Nothing
  // stands before it in its own paragraph, so the text takes the italics of that paragraph's mark.
  w.Doc().Range({.Start = 11, .End = 11}).InsertAfter("x");  // start of the empty last paragraph
  EXPECT_EQ(w.ActiveDump(), "[*boldB]plain¶\n[/x¶]\n");
}

// Text inserted at a range's start pushes the range along, while text at its end is taken in.
// Deleting 2 to 4 under {3, 5} removes one of its two characters, and the other moves to {2, 3}.
TEST(EmbeddedHost, RangesFollowEdits) {
  struct Case {
    const char* name;
    int at, removed;
    const char* text;
    Span range;
    Span expect;
  } cases[] = {
      {"insert before", 1, 0, "xy", {3, 5}, {5, 7}},
      {"insert at start", 3, 0, "xy", {3, 5}, {5, 7}},
      {"insert inside", 4, 0, "xy", {3, 5}, {3, 7}},
      {"insert at end", 5, 0, "xy", {3, 5}, {3, 7}},
      {"insert after", 6, 0, "xy", {3, 5}, {3, 5}},
      {"delete over start", 2, 2, "", {3, 5}, {2, 3}},
      {"delete all of it", 2, 5, "", {3, 5}, {2, 2}},
      {"delete before", 0, 2, "", {3, 5}, {1, 3}},
  };
  for (const Case& c : cases) {
    World w("abcdefgh¶");
    // Created before the edit, so it has to be adjusted by an edit made through another range.
    host::Range r = w.Doc().Range({.Start = c.range.first, .End = c.range.second});
    host::Range edit = w.Doc().Range({.Start = c.at, .End = c.at + c.removed});
    if (c.removed > 0) edit.Delete();
    else edit.InsertAfter(c.text);
    EXPECT_EQ((Span{r.Start(), r.End()}), c.expect) << c.name;
  }
}

TEST(EmbeddedHost, UntrackedTextInsideARevisionSplitsIt) {
  World w("a[+Ann:bcd]e¶");
  // Position 2 falls between "b" and "c" of Ann's insertion. Tracking is off, so the "X" belongs
  // to no revision and leaves one on each side.
  w.Doc().Range({.Start = 2, .End = 2}).InsertAfter("X");
  EXPECT_EQ(w.ActiveDump(), "a[+Ann:b]X[+Ann:cd]e¶\n");
  EXPECT_EQ(w.Doc().Range().Revisions().Count(), 2);
}

TEST(EmbeddedHost, EditsWhileTrackingAreRecordedAsRevisions) {
  // A fixed clock and user name make the author and date in the dumps predictable.
  EmbeddedHost wp({.layout = FixedMetricLayout(10, 3), .user_name = "Ed",
                   .clock = [] { return engine::model::DateTime{2024, 3, 1, 10, 0, 0}; }});
  wp.Open(ParseFixture("abcdef¶"), "/docs/t.docx");
  host::Application app = wp.Application();
  host::Document doc = app.ActiveDocument();
  doc.SetTrackRevisions(true);
  doc.Range({.Start = 1, .End = 3}).Delete();
  // The tracked deletion leaves "bc" in the text, so positions do not shift and 4 is still the
  // place after "d".
  host::Range r = doc.Range({.Start = 4, .End = 4});
  r.InsertAfter("XY");
  EXPECT_EQ((Span{r.Start(), r.End()}), (Span{4, 6}));
  EXPECT_EQ(Dump(wp.ActiveModel()),
            "a[-Ed@2024-03-01T10:00:00:bc]d[+Ed@2024-03-01T10:00:00:XY]ef¶\n");
  // Deleting everything: Ed's own insertion goes, the rest is marked deleted.
  doc.Content().Delete();
  EXPECT_EQ(Dump(wp.ActiveModel()),
            "[-Ed@2024-03-01T10:00:00:abcdef]¶\n");
  EXPECT_EQ(doc.Content().Text(), "abcdef\r");
  EXPECT_TRUE(wp.ActiveModel().defs->settings.track_revisions);
  // Someone else's insertion is not removed: it is marked deleted.
  wp.Open(ParseFixture("[+Ann:xy]z¶"), "/docs/ann.docx");
  // Tracking is a setting of the document, so the newly opened one needs it turned on as well.
  app.ActiveDocument().SetTrackRevisions(true);
  app.ActiveDocument().Range({.Start = 0, .End = 2}).Delete();
  EXPECT_EQ(Dump(wp.ActiveModel()), "[-Ed@2024-03-01T10:00:00:[+Ann:xy]]z¶\n");
}

TEST(EmbeddedHost, DeleteKeepsTheFinalMark) {
  World w("{align=center}ab¶{align=right}cd¶");
  w.Doc().Content().Delete();
  // The first paragraph's mark goes along with its centering; the surviving final mark keeps its
  // own right alignment.
  EXPECT_EQ(w.ActiveDump(), "{align=right}¶\n");
  EXPECT_EQ(w.Doc().Content().End(), 1);
}

}  // namespace

// Text formatted alike shares one set of attributes (a run's worth of memory for every revision
// note otherwise); formatting one such stretch again must leave the other as it was.
TEST(EmbeddedHost, TextFormattedAlikeSharesItsAttributesAndStaysApart) {
  World w("one two three¶");
  // Formats in two steps, so sharing has to hold for attributes reached through successive
  // changes, not just for a single one.
  auto format = [&](int s, int e) {
    w.Select(s, e);
    w.Sel().Font().SetBold(true);
    w.Sel().Font().SetUnderline(host::True);
  };
  format(0, 3);
  format(8, 13);
  const auto& story = w.wp.ActiveModel().main;
  // Compares the pointers: equal but separate sets would fail here.
  EXPECT_EQ(story.AttrsAt(0).get(), story.AttrsAt(8).get());
  const std::string both = w.ActiveDump();
  w.Select(8, 13);
  w.Sel().Font().SetStrikeThrough(true);
  w.Sel().Font().SetSize(20);
  // Reads the first stretch after only the second was changed; writing into the shared set would
  // show strikethrough here too.
  w.Select(0, 3);
  EXPECT_EQ(w.Sel().Font().Bold(), host::True);
  EXPECT_EQ(w.Sel().Font().Underline(), host::wdUnderlineSingle);
  EXPECT_EQ(w.Sel().Font().StrikeThrough(), host::False);
  EXPECT_EQ(both, "[^b u=single:one] two [^b u=single:three]¶\n");
  const std::string after = w.ActiveDump();
  EXPECT_TRUE(after.starts_with("[^b u=single:one] two [^b strike u=single ")) << after;
  EXPECT_EQ(story.CheckInvariants(), "");
}
