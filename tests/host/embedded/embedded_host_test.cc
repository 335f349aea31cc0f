/*
 * Drives an embedded word-processor host through its object model and checks the resulting text,
 * formatting, selection and errors. A compact fixture string is parsed into a document model and
 * opened in the host. A test then works through application, document, selection and range
 * handles, and reads the outcome back as position pairs, as text or as a dump in nearly the same
 * notation. Positions count one for a character or a mark, and a range's end is exclusive. Many
 * tests are tables of cases, and those whose cases edit the text build a fresh host per case so
 * that positions stay as written.
 */
#include "host/embedded/embedded_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/model/testing/dump.h"
#include "engine/model/testing/fixture.h"

namespace {

using engine::model::Dump;
using engine::model::ParseFixture;
using host::embedded::EmbeddedHost;
using host::embedded::FixedMetricLayout;
using host::embedded::SelectionSpan;

// A word processor with one document open, laid out 10 units to a line and 3 lines to a page.
struct World {
  // The initial selection is handed to Open together with the model, so a case can start from
  // given bounds without making selection calls first. The two layout numbers matter where lines
  // or pages are asked for.
  explicit World(const char* fixture, SelectionSpan sel = {}, int units = 10, int lines = 3)
      : wp({.layout = FixedMetricLayout(units, lines)}) {
    wp.Open(ParseFixture(fixture), "/docs/source.docx", sel);
    app = wp.Objects().GetObject("Word.Application");
  }
  // The handles are fetched anew on each call, so these helpers follow whichever document is
  // active. After Documents().Add(), Bounds() reports the new document's selection and no longer
  // that of the source.
  host::Selection Sel() { return app.Selection(); }
  host::Document Doc() { return app.ActiveDocument(); }
  std::pair<int, int> Bounds() { return {Sel().Start(), Sel().End()}; }
  // Works from whatever bounds were set before, as long as s <= e, because setting one bound past
  // the other pushes the other along. From {0,0}, Select(2, 4) goes through {2,2} to {2,4}. With e
  // < s the second call would pull the start back and leave {e,e}.
  void Select(int s, int e) {
    Sel().SetStart(s);
    Sel().SetEnd(e);
  }
  std::string ActiveDump() { return Dump(wp.ActiveModel()); }

  // Declared before app, so it is constructed first and destroyed after the handle that was
  // obtained from it.
  EmbeddedHost wp;
  host::Application app;
};

// Returns the number of the host error that f throws, or 0 when f completes, so comparing with 0
// tests whether a call failed at all. Other exception types are not caught here and fail the test
// that called it.
template <class F>
std::int32_t ErrorOf(F f) {
  try {
    f();
  } catch (const host::Error& e) {
    return e.Number();
  }
  return 0;
}

using Span = std::pair<int, int>;

// --- Attaching, documents, the template ---------------------------------------------------------

TEST(EmbeddedHost, AttachesAsWordApplicationOnly) {
  World w("Hello¶");
  EXPECT_EQ(w.Doc().Name(), "source.docx");
  EXPECT_EQ(w.Doc().FullName(), "/docs/source.docx");
  EXPECT_EQ(ErrorOf([&] { w.wp.Objects().GetObject("Excel.Application"); }), host::kErrCannotCreateObject);
  // With nothing open, the application can still be attached to and reports zero documents. Asking
  // for the active document or for a selection position is an error, not an empty result.
  EmbeddedHost empty;
  host::Application app = empty.Objects().GetObject("Word.Application");
  EXPECT_EQ(app.Documents().Count(), 0);
  EXPECT_NE(ErrorOf([&] { app.ActiveDocument(); }), 0);
  EXPECT_NE(ErrorOf([&] { app.Selection().Start(); }), 0);
}

// Three documents are stacked to show that closing one returns to the document active before it.
// The source keeps {3,5} while the others come and go, and the added one goes from {0,0} to {0,3}
// when "abc" extends its selection.
TEST(EmbeddedHost, EachDocumentKeepsItsSelectionAcrossAddAndClose) {
  World w("Hello world¶", {3, 5});
  host::Document source = w.Doc();
  host::Document added = w.app.Documents().Add();
  EXPECT_EQ(w.app.ActiveDocument().Name(), added.Name());
  EXPECT_EQ(w.Bounds(), (Span{0, 0}));
  w.Sel().InsertAfter("abc");
  host::Document third = w.app.Documents().Add();
  EXPECT_EQ(w.app.Documents().Count(), 3);
  third.Close({.SaveChanges = host::wdDoNotSaveChanges});
  // Back to the one active before the closed one, with its own selection.
  EXPECT_EQ(w.app.ActiveDocument().Name(), added.Name());
  EXPECT_EQ(w.Bounds(), (Span{0, 3}));
  // The document was changed by the insertion above, yet Close without options is expected to
  // succeed and not to ask about saving.
  added.Close();
  EXPECT_EQ(w.app.ActiveDocument().FullName(), "/docs/source.docx");
  EXPECT_EQ(w.Bounds(), (Span{3, 5}));
  EXPECT_EQ(w.app.Documents().Count(), 1);
  // Item accepts either the short name or the full path as its key.
  EXPECT_EQ(w.app.Documents().Item("source.docx").FullName(), "/docs/source.docx");
  EXPECT_EQ(w.app.Documents().Item("/docs/source.docx").Name(), "source.docx");
}

// A new document takes its definitions, such as the style table, from the template, but none of
// the source's content. The blank dump shows a bare mark with neither the Heading1 style nor the
// section of the first paragraph.
TEST(EmbeddedHost, NewDocumentsComeFromTheNormalTemplate) {
  World w("{style=Heading1 sect=nextpage}Title¶Body¶");
  w.app.Documents().Add();
  const engine::model::Document& blank = w.wp.ActiveModel();
  EXPECT_EQ(Dump(blank), "¶\n");
  EXPECT_NE(blank.defs->styles.Find("Heading1"), nullptr);
  EXPECT_EQ(w.app.NormalTemplate().AutoTextEntries().Count(), 0);
  EXPECT_FALSE(w.app.ActiveDocument().TrackRevisions());
}

// --- Errors ------------------------------------------------------------------------------------

TEST(EmbeddedHost, FailingCallsThrowHostErrors) {
  World w("Hello¶");
  host::Document doc = w.Doc();
  // Taken while the document is open, so that the last check can use a range handle that has
  // outlived its document.
  host::Range r = doc.Range({.Start = 1, .End = 3});
  struct Case {
    const char* name;
    std::function<void()> call;
    std::int32_t number;
  } cases[] = {
      {"missing entry", [&] { w.app.NormalTemplate().AutoTextEntries().Item("###xxx###yyy###zzz"); }, host::kErrNoSuchMember},
      {"negative start", [&] { w.Sel().SetStart(-1); }, host::kErrBadParameter},
      {"negative range", [&] { doc.Range({.Start = -1, .End = 2}); }, host::kErrBadParameter},
      {"unknown document", [&] { w.app.Documents().Item("nope.docx"); }, host::kErrNoSuchMember},
      {"unknown information", [&] { w.Sel().Information(99); }, host::kErrBadParameter},
      {"row outside a table", [&] { w.Sel().StartOf({.Unit = host::wdRow, .Extend = host::wdMove}); }, host::kErrCommandFailed},
      {"print without printer", [&] { doc.PrintOut(); }, host::kErrCommandFailed},
      {"close with saving", [&] { doc.Close({.SaveChanges = -1}); }, host::kErrCommandFailed},
  };
  // The cases share one host because a failing call must leave it usable. In particular, the
  // refused Close with saving has to leave the document open for the plain Close that follows.
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.call), c.number) << c.name;
  doc.Close();
  EXPECT_EQ(ErrorOf([&] { doc.Name(); }), host::kErrCommandFailed) << "closed document";
  EXPECT_EQ(ErrorOf([&] { r.Text(); }), host::kErrCommandFailed) << "range of a closed document";
}

// A position past the end is clamped to the story length, unlike a negative one, which is an
// error. Clamping comes before pushing: from {1,3}, a start of 100 becomes 6 and takes the end
// with it, giving {6,6}. From {2,4}, an end of 1 takes the start back to 1.
TEST(EmbeddedHost, PositionsClampAndBoundsPushEachOther) {
  World w("Hello¶");  // 6 positions
  struct Case {
    Span from;
    bool set_start;
    int value;
    Span expect;
  } cases[] = {
      {{1, 3}, true, 100, {6, 6}}, {{1, 3}, false, 100, {1, 6}}, {{1, 3}, true, 4, {4, 4}},
      {{2, 4}, false, 1, {1, 1}},  {{2, 4}, true, 0, {0, 4}},
  };
  for (const Case& c : cases) {
    w.Select(c.from.first, c.from.second);
    if (c.set_start) w.Sel().SetStart(c.value);
    else w.Sel().SetEnd(c.value);
    EXPECT_EQ(w.Bounds(), c.expect) << c.from.first << "," << c.from.second << " set " << c.value;
  }
  host::Range r = w.Doc().Range({.Start = 2, .End = 50});
  EXPECT_EQ(r.End(), 6);
}

// --- The final mark, inserting, live ranges ------------------------------------------------------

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
  for (const Case& c : cases) {
    w.Select(c.sel.first, c.sel.second);
    w.Sel().Collapse(c.direction);
    EXPECT_EQ(w.Bounds(), c.expect) << c.sel.first << "," << c.sel.second << " dir " << c.direction;
  }
}

TEST(EmbeddedHost, InsertAfterAtTheStoryEndGoesBeforeTheFinalMark) {
  World w("{align=center}ab¶");
  host::Range whole = w.Doc().Range();
  // The string holds five characters, since the carriage return is one and turns into a paragraph
  // mark. They go in before the final mark, and the range grows from {0,3} to {0,8}, so it still
  // includes that mark.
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

// Whichever side the text goes on, the selection ends up covering it together with what was
// selected before. Inserting two characters before {1,3} keeps the start at 1 and moves the end to
// 5. An insertion point therefore becomes a real selection.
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
  // Position 4 is the border between the bold and the plain run, and the inserted letter joins the
  // run to its left.
  w.Doc().Range({.Start = 4, .End = 4}).InsertAfter("B");
  // The previous insertion has moved the empty paragraph from 10 to 11. No character of that
  // paragraph precedes the point, so x takes the formatting of the paragraph's own mark and not
  // that of the paragraph above.
  w.Doc().Range({.Start = 11, .End = 11}).InsertAfter("x");  // start of the empty last paragraph
  EXPECT_EQ(w.ActiveDump(), "[*boldB]plain¶\n[/x¶]\n");
}

// A range made before an edit through another range is adjusted by one rule for insertions: a
// bound at or after the insertion point moves right by the inserted length. Two characters at 3
// therefore shift {3,5} to {5,7}, while at 5 they only move the end, giving {3,7}. For deletions,
// a bound inside the removed span falls back to its start: removing 2 to 4 leaves {2,3}.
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
    host::Range r = w.Doc().Range({.Start = c.range.first, .End = c.range.second});
    // Has zero length for the insertion cases, which makes it an insertion point at c.at.
    host::Range edit = w.Doc().Range({.Start = c.at, .End = c.at + c.removed});
    if (c.removed > 0) edit.Delete();
    else edit.InsertAfter(c.text);
    EXPECT_EQ((Span{r.Start(), r.End()}), c.expect) << c.name;
  }
}

TEST(EmbeddedHost, UntrackedTextInsideARevisionSplitsIt) {
  World w("a[+Ann:bcd]e¶");
  // Tracking is off here. The new text takes ordinary formatting from the character before it, but
  // it must not inherit Ann's insertion mark, or it would be credited to her. The two halves then
  // count as separate revisions.
  w.Doc().Range({.Start = 2, .End = 2}).InsertAfter("X");
  EXPECT_EQ(w.ActiveDump(), "a[+Ann:b]X[+Ann:cd]e¶\n");
  EXPECT_EQ(w.Doc().Range().Revisions().Count(), 2);
}

TEST(EmbeddedHost, EditsWhileTrackingAreRecordedAsRevisions) {
  // The user name and a fixed clock are injected because both are written into each tracked
  // change, and the expected dumps contain them literally.
  EmbeddedHost wp({.layout = FixedMetricLayout(10, 3), .user_name = "Ed",
                   .clock = [] { return engine::model::DateTime{2024, 3, 1, 10, 0, 0}; }});
  wp.Open(ParseFixture("abcdef¶"), "/docs/t.docx");
  host::Application app = wp.Application();
  host::Document doc = app.ActiveDocument();
  doc.SetTrackRevisions(true);
  doc.Range({.Start = 1, .End = 3}).Delete();
  // The tracked deletion left "bc" in the text, so positions have not moved and 4 still lies
  // between d and e. Without tracking it would be two places further on.
  host::Range r = doc.Range({.Start = 4, .End = 4});
  r.InsertAfter("XY");
  EXPECT_EQ((Span{r.Start(), r.End()}), (Span{4, 6}));
  EXPECT_EQ(Dump(wp.ActiveModel()),
            "a[-Ed@2024-03-01T10:00:00:bc]d[+Ed@2024-03-01T10:00:00:XY]ef¶\n");
  // Deleting everything: Ed's own insertion goes, the rest is marked deleted.
  doc.Content().Delete();
  // The new deletion and the earlier one of "bc" have the same author and time and come out as a
  // single run. The final mark stays outside it.
  EXPECT_EQ(Dump(wp.ActiveModel()),
            "[-Ed@2024-03-01T10:00:00:abcdef]¶\n");
  // Text that is marked deleted still counts as text when the content is read.
  EXPECT_EQ(doc.Content().Text(), "abcdef\r");
  EXPECT_TRUE(wp.ActiveModel().defs->settings.track_revisions);
  // Someone else's insertion is not removed: it is marked deleted.
  wp.Open(ParseFixture("[+Ann:xy]z¶"), "/docs/ann.docx");
  // Tracking is a setting of the document, so it has to be switched on again for the one just
  // opened, which is now active. The application handle from before carries over.
  app.ActiveDocument().SetTrackRevisions(true);
  app.ActiveDocument().Range({.Start = 0, .End = 2}).Delete();
  EXPECT_EQ(Dump(wp.ActiveModel()), "[-Ed@2024-03-01T10:00:00:[+Ann:xy]]z¶\n");
}

// The surviving mark brings its own paragraph formatting, so the emptied document is right-aligned
// like its last paragraph. The centring goes with the first paragraph's mark.
TEST(EmbeddedHost, DeleteKeepsTheFinalMark) {
  World w("{align=center}ab¶{align=right}cd¶");
  w.Doc().Content().Delete();
  EXPECT_EQ(w.ActiveDump(), "{align=right}¶\n");
  EXPECT_EQ(w.Doc().Content().End(), 1);
}

// --- Revisions ---------------------------------------------------------------------------------

// a0 b1 [c2 d3] e4 f5 [g6 h7 deleted][i8 j9 inserted] k10 ¶11
const char* kRevisions = "ab[+Ann@2001-12-21T14:05:09:cd]ef[-Bob:gh][+Cy:ij]k¶";

// The search takes the first revision that starts at or after the end of the selection, then
// selects it. That is why {2,2} finds the one at 2, while {3,3} and {0,3} pass over it and land on
// {6,8}. Past the last start nothing is found, and the search does not go back to the beginning.
TEST(EmbeddedHost, NextRevisionFromEachKindOfPoint) {
  struct Case {
    const char* name;
    Span from;
    Span expect;  // {-1,-1}: none, selection unchanged
  } cases[] = {
      {"before", {0, 0}, {2, 4}},
      {"at the start", {2, 2}, {2, 4}},
      {"inside", {3, 3}, {6, 8}},
      {"at the end", {4, 4}, {6, 8}},
      {"deletion meets insertion", {8, 8}, {8, 10}},
      {"after the last", {10, 10}, {-1, -1}},
      {"at the story end", {12, 12}, {-1, -1}},
      {"from a selection", {2, 4}, {6, 8}},
      {"from a selection ending inside", {0, 3}, {6, 8}},
  };
  for (const Case& c : cases) {
    World w(kRevisions, {c.from.first, c.from.second});
    host::Revision rev = w.Sel().NextRevision(false);
    if (c.expect.first < 0) {
      EXPECT_TRUE(rev.IsNothing()) << c.name;
      EXPECT_EQ(w.Bounds(), c.from) << c.name;
      continue;
    }
    ASSERT_FALSE(rev.IsNothing()) << c.name;
    EXPECT_EQ(w.Bounds(), c.expect) << c.name;
    EXPECT_EQ((Span{rev.Range().Start(), rev.Range().End()}), c.expect) << c.name;
  }
}

// An insertion point has a revision only when it stands strictly inside it: 3 does, but 2 and 4,
// the borders of the same insertion, do not. At 8, where a deletion meets an insertion, it has
// neither. A non-empty range has those it overlaps, so {4,6} has none and {3,7} has two. In the
// type lists, 1 is an insertion and 2 a deletion.
TEST(EmbeddedHost, RevisionsOfCollapsedAndNonEmptyRanges) {
  World w(kRevisions);
  struct Case {
    Span range;
    std::vector<std::int32_t> types;
  } cases[] = {
      {{0, 0}, {}},         {{2, 2}, {}},      {{3, 3}, {1}},        {{4, 4}, {}},     {{7, 7}, {2}},
      {{8, 8}, {}},         {{3, 7}, {1, 2}},  {{0, 12}, {1, 2, 1}}, {{4, 6}, {}},     {{9, 10}, {1}},
  };
  for (const Case& c : cases) {
    host::Revisions revs = w.Doc().Range({.Start = c.range.first, .End = c.range.second}).Revisions();
    std::vector<std::int32_t> types;
    for (const host::Revision& r : revs.Enumerate()) types.push_back(r.Type());
    EXPECT_EQ(types, c.types) << c.range.first << ".." << c.range.second;
  }
  host::Revisions all = w.Doc().Range().Revisions();
  EXPECT_EQ(all.Item(1).Author(), "Ann");
  EXPECT_EQ(all.Item(1).Date(), (host::DateTime{2001, 12, 21, 14, 5, 9}));
  EXPECT_EQ(all.Item(2).Author(), "Bob");
  // The fixture gives Bob's deletion no time, and this is reported as an absent value, not as a
  // default date.
  EXPECT_FALSE(all.Item(2).Date().has_value());
  EXPECT_EQ(all.Item(3).Range().Text(), "ij");
  EXPECT_EQ(ErrorOf([&] { all.Item(4); }), host::kErrNoSuchMember);
  // The collection is live: an edit that removes a revision changes its count.
  w.Doc().Range({.Start = 2, .End = 4}).Delete();
  // Tracking is off, so deleting Ann's two letters removes them outright along with their
  // revision. Bob's and Cy's remain.
  EXPECT_EQ(all.Count(), 2);
}

// A paragraph counts once the range takes in any of its characters, so an end at 3 still gives one
// and an end at 4 gives two. A collapsed range counts the paragraph it stands in, which is why the
// result is never 0 here.
TEST(EmbeddedHost, ParagraphsCountOfRangesFromTheStart) {
  World w("ab¶cd¶ef¶");  // paragraphs start at 0, 3, 6
  struct Case {
    int end;
    std::int32_t count;
  } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {6, 2}, {7, 3}, {9, 3}};
  for (const Case& c : cases)
    EXPECT_EQ(w.Doc().Range({.Start = 0, .End = c.end}).Paragraphs().Count(), c.count) << "Range(0, " << c.end << ")";
  EXPECT_EQ(w.Doc().Range({.Start = 4, .End = 4}).Paragraphs().Count(), 1);
}

// --- Tables ------------------------------------------------------------------------------------

// a0 b1 ¶2 | c3 ¤4 d5 ¤6 ¦7 | e8 ¤9 f10 ¤11 ¦12 | g13 ¶14
const char* kTable = "ab¶[Tc¤d¤¦e¤f¤¦]g¶";

TEST(EmbeddedHost, TextAndInformationInAndAroundTables) {
  World w(kTable);
  // Five positions yield eight characters, because a cell mark and an end-of-row mark each occupy
  // one position but read as two characters. Offsets into this string therefore cannot be used as
  // document positions.
  EXPECT_EQ(w.Doc().Range({.Start = 3, .End = 8}).Text(), "c\r\ad\r\a\r\a");
  // A range is in the table when some of its characters are: {1,4} reaches c and {12,14} begins on
  // a row mark, while {0,3} stops just before the table. The end-of-row flag needs an insertion
  // point directly before the mark, so {7,7} has it and {7,8}, which selects the mark, does not.
  struct Case {
    Span range;
    bool in_table, at_row_mark;
  } cases[] = {
      {{1, 1}, false, false}, {{1, 4}, true, false},   {{3, 3}, true, false},  {{7, 7}, true, true},
      {{6, 6}, true, false},  {{12, 12}, true, true},  {{7, 8}, true, false},  {{13, 13}, false, false},
      {{12, 14}, true, false}, {{0, 3}, false, false},
  };
  for (const Case& c : cases) {
    host::Range r = w.Doc().Range({.Start = c.range.first, .End = c.range.second});
    EXPECT_EQ(r.Information(host::wdWithInTable), c.in_table ? host::True : host::False)
        << c.range.first << ".." << c.range.second;
    EXPECT_EQ(r.Information(host::wdAtEndOfRowMarker), c.at_row_mark ? host::True : host::False)
        << c.range.first << ".." << c.range.second;
  }
}

// The first row is {3,8} and the second {8,13}, each including its end-of-row mark. An insertion
// point at that mark still belongs to the row it ends, so 7 gives {3,8}.
TEST(EmbeddedHost, RowUnitRunsThroughTheEndOfRowMark) {
  struct Case {
    Span sel;
    Span expect;
  } cases[] = {{{5, 5}, {3, 8}}, {{3, 3}, {3, 8}}, {{7, 7}, {3, 8}}, {{9, 10}, {8, 13}}, {{11, 11}, {8, 13}}};
  for (const Case& c : cases) {
    World w(kTable, {c.sel.first, c.sel.second});
    // The first call leaves an insertion point at the row's start, and the second extends from
    // there. Extending alone would keep the original start, such as 5, and select only part of the
    // row.
    w.Sel().StartOf({.Unit = host::wdRow, .Extend = host::wdMove});
    w.Sel().EndOf({.Unit = host::wdRow, .Extend = host::wdExtend});
    EXPECT_EQ(w.Bounds(), c.expect) << c.sel.first;
  }
  World w(kTable, {13, 13});
  EXPECT_EQ(ErrorOf([&] { w.Sel().EndOf({.Unit = host::wdRow, .Extend = host::wdExtend}); }), host::kErrCommandFailed);
}

// The inner row runs from 2 to 5 and still owns its end mark at 4. At 5 the point is back in the
// outer cell after the nested table, so the unit becomes the outer row, {0,8}.
TEST(EmbeddedHost, RowUnitInANestedTableIsTheInnerRow) {
  // a0 ¤1 | x2 ¤3 ¦4 | b5 ¤6 ¦7 ¶8: the second outer cell holds a one-cell table, then "b".
  struct Case {
    int at;
    Span expect;
  } cases[] = {{0, {0, 8}}, {2, {2, 5}}, {3, {2, 5}}, {4, {2, 5}}, {5, {0, 8}}, {7, {0, 8}}};
  for (const Case& c : cases) {
    World w("[Ta¤[Tx¤¦]b¤¦]¶", {c.at, c.at});
    w.Sel().StartOf({.Unit = host::wdRow, .Extend = host::wdMove});
    w.Sel().EndOf({.Unit = host::wdRow, .Extend = host::wdExtend});
    EXPECT_EQ(w.Bounds(), c.expect) << c.at;
  }
}

// A row goes only when the range holds it from its first cell through its end mark. In a row that
// is cut, the covered text is deleted but the cell and row marks stay, so the grid keeps its
// shape. Range {1,7} touches both rows and holds neither, so both survive with b and c emptied.
// Range {3,11} holds the second row, 5 to 10, and removes it.
TEST(EmbeddedHost, DeletingPartOfATableKeepsTheRowsItDoesNotHoldWhole) {
  // a0 ¤1 b2 ¤3 ¦4 | c5 ¤6 d7 ¤8 ¦9 | x10 ¶11
  struct Case {
    Span range;
    const char* dump;
  } cases[] = {
      {{1, 7}, "[T\na¤\n¤\n¦\n¤\nd¤\n¦\n]\nx¶\n"},
      {{0, 5}, "[T\nc¤\nd¤\n¦\n]\nx¶\n"},
      {{3, 11}, "[T\na¤\nb¤\n¦\n]\n¶\n"},
      {{0, 11}, "¶\n"},
  };
  for (const Case& c : cases) {
    World w("[Ta¤b¤¦c¤d¤¦]x¶");
    w.Doc().Range({.Start = c.range.first, .End = c.range.second}).Delete();
    EXPECT_EQ(w.ActiveDump(), c.dump) << c.range.first << ".." << c.range.second;
  }
}

TEST(EmbeddedHost, ACopyCuttingThroughATableKeepsOnlyTheRowsItEnds) {
  World w("ab¶[Tc¤d¤¦e¤f¤¦]g¶");
  host::AutoTextEntries entries = w.app.NormalTemplate().AutoTextEntries();
  // Copies ¤4 d5 ¤6 ¦7 e8 ¤9. The first row's end mark is included, so that row survives with an
  // empty first cell. The second row's mark at 12 is not, so e becomes an ordinary paragraph.
  entries.Add({.Name = "cut", .Range = w.Doc().Range({.Start = 4, .End = 10})});
  EXPECT_EQ(engine::model::DumpStory(w.wp.Entry("cut").main), "[T\n¤\nd¤\n¦\n]\ne¶\n");
}

TEST(EmbeddedHost, ATableInsertedInsideAParagraphSplitsIt) {
  World w("[Tx¤¦]¶");
  host::AutoTextEntries entries = w.app.NormalTemplate().AutoTextEntries();
  entries.Add({.Name = "row", .Range = w.Doc().Range({.Start = 0, .End = 3})});
  w.app.Documents().Add();
  w.Sel().InsertAfter("abcd");
  w.Select(2, 2);
  // The insertion point stands between b and c. A table cannot sit within a paragraph, so "ab"
  // gets a mark of its own before the table and "cd" keeps the original one.
  entries("row").Insert({.Where = w.Sel().Range(), .RichText = true});
  EXPECT_EQ(w.ActiveDump(), "ab¶\n[T\nx¤\n¦\n]\ncd¶\n");
}

// --- AutoText entries and shared storage ---------------------------------------------------------

const char* kRich =
    "{style=Title align=center}[*Heading]¶"
    "Some [+Ann@2001-12-21T14:05:09:inserted] and [-Bob:deleted] [^i sz=22:text].¶"
    "[Tc¤[+Ann:d]¤¦]"
    "{style=Closing sect=continuous}End¶";

// Copying over a whole story replaces the final mark too. The last paragraph's style and section
// therefore come across, and no empty paragraph is left behind.
TEST(EmbeddedHost, AWholeStoryCopyOverAWholeStoryGivesTheSameDocument) {
  World w(kRich);
  const std::string source = w.ActiveDump();
  host::AutoTextEntries entries = w.app.NormalTemplate().AutoTextEntries();
  w.Sel().WholeStory();
  entries.Add({.Name = "copy", .Range = w.Sel().Range()});
  w.Sel().Collapse();
  w.app.Documents().Add();
  w.Sel().WholeStory();
  host::Range placed = entries("copy").Insert({.Where = w.Sel().Range(), .RichText = true});
  EXPECT_EQ(w.ActiveDump(), source);
  // The selection covers what was inserted, and the copy shares the source's storage.
  EXPECT_EQ(w.Bounds(), (Span{0, placed.End()}));
  EXPECT_EQ(placed.End(), w.Doc().Content().End());
  EXPECT_EQ(w.wp.ActiveModel().main.RootIdentity(), w.wp.Model("source.docx").main.RootIdentity());
  // Ann's two insertions, one of them inside a table cell, and Bob's deletion all survive the
  // copy.
  EXPECT_EQ(w.Doc().Range().Revisions().Count(), 3);
}

TEST(EmbeddedHost, ACopyOfTheLastParagraphEndsNoSectionElsewhere) {
  // The final mark carries the document's last section; a copy of it put anywhere but over a
  // final mark is an ordinary paragraph end, so no section break appears after the copy.
  World w("First¶{sect=nextpage}Last¶");
  host::AutoTextEntries entries = w.app.NormalTemplate().AutoTextEntries();
  // "Last" occupies 6 to 9 and the final mark 10, so the entry includes the mark that carries the
  // section.
  entries.Add({.Name = "last", .Range = w.Doc().Range({.Start = 6, .End = 11})});
  entries("last").Insert({.Where = w.Doc().Range({.Start = 0, .End = 0}), .RichText = true});
  EXPECT_EQ(w.ActiveDump(), "Last¶\nFirst¶\n{sect=nextpage}Last¶\n");
}

TEST(EmbeddedHost, InsertingAnEntryAddsTheStylesTheTargetLacks) {
  World w("plain¶");
  // A second document with a style the template (made from the first) lacks.
  w.wp.Open(ParseFixture("{style=Fancy}x¶"), "/docs/other.docx");
  host::AutoTextEntries entries = w.app.NormalTemplate().AutoTextEntries();
  w.Sel().WholeStory();
  entries.Add({.Name = "fancy", .Range = w.Sel().Range()});
  w.app.Documents().Add();
  // Shows that the style is really absent beforehand, so that finding it after the insertion
  // proves that the entry brought it.
  EXPECT_EQ(w.wp.ActiveModel().defs->styles.Find("Fancy"), nullptr);
  w.Sel().WholeStory();
  entries("fancy").Insert({.Where = w.Sel().Range(), .RichText = true});
  EXPECT_NE(w.wp.ActiveModel().defs->styles.Find("Fancy"), nullptr);
  EXPECT_EQ(w.ActiveDump(), "{style=Fancy}x¶\n");
}

// Inserting through a range other than the selection does not select the new text. The two
// characters placed at 0 only push the selection from {1,2} to {3,4}, so it still covers b.
TEST(EmbeddedHost, InsertingAnEntryElsewhereMovesTheSelectionLikeAnyEdit) {
  World w("abc¶", {1, 2});
  host::AutoTextEntries entries = w.app.NormalTemplate().AutoTextEntries();
  entries.Add({.Name = "e", .Range = w.Doc().Range({.Start = 0, .End = 2})});
  EXPECT_EQ(entries("e").Value(), "ab");
  host::Range placed = entries("e").Insert({.Where = w.Doc().Range({.Start = 0, .End = 0}), .RichText = true});
  EXPECT_EQ((Span{placed.Start(), placed.End()}), (Span{0, 2}));
  EXPECT_EQ(w.Bounds(), (Span{3, 4}));
  EXPECT_EQ(w.Doc().Content().Text(), "ababc\r");
  // Adding under an existing name replaces the entry; deleting makes its handle fail.
  host::AutoTextEntry old = entries("e");
  entries.Add({.Name = "e", .Range = w.Doc().Range({.Start = 4, .End = 5})});
  EXPECT_EQ(entries.Count(), 1);
  EXPECT_EQ(entries("e").Value(), "c");
  entries("e").Delete();
  EXPECT_EQ(entries.Count(), 0);
  EXPECT_EQ(ErrorOf([&] { old.Value(); }), host::kErrNoSuchMember);
}

TEST(EmbeddedHost, NotesTravelWithTheirReferences) {
  engine::model::Document doc = ParseFixture("ab¶");
  // The attributes are copied before the note is attached, so the ones in use by the existing text
  // stay unchanged.
  auto ref = std::make_shared<engine::model::Attributes>(*doc.main.AttrsAt(0));
  auto note = std::make_shared<engine::model::NoteRef>();
  note->id = 1;
  ref->note = note;
  doc.main.Insert(1, engine::model::Story(std::u16string(1, engine::model::kNoteReference), ref));
  // The key must equal the id in the reference, because that number is what links the mark in the
  // text to its note.
  doc.footnotes[1] = engine::model::ParseFixtureStory("the note¶");
  EmbeddedHost wp({.layout = FixedMetricLayout(10, 3)});
  wp.Open(std::move(doc), "/docs/n.docx");
  host::Application app = wp.Application();
  host::AutoTextEntries entries = app.NormalTemplate().AutoTextEntries();
  entries.Add({.Name = "piece", .Range = app.ActiveDocument().Range({.Start = 0, .End = 3})});
  app.Documents().Add();
  // The same piece twice: the second reference gets a note of its own.
  for (int i = 0; i < 2; ++i) {
    // Collapsing puts the point before the final mark, so the second piece follows the first:
    // references stand at 1 and 4. Id 1 is taken by then, so the second note is stored under 2.
    app.Selection().Collapse(host::wdCollapseEnd);
    entries("piece").Insert({.Where = app.Selection().Range(), .RichText = true});
  }
  const engine::model::Document& copy = wp.ActiveModel();
  // An assertion and not an expectation, because the lines below look up the second note and would
  // fail badly without it.
  ASSERT_EQ(copy.footnotes.size(), 2u);
  EXPECT_EQ(Dump(copy), "a†ba†b¶\n");
  EXPECT_EQ(copy.main.AttrsAt(1)->note->id, 1);
  EXPECT_EQ(copy.main.AttrsAt(4)->note->id, 2);
  EXPECT_EQ(engine::model::DumpStory(copy.footnotes.at(2)), "the note¶\n");
}

// The accumulator's round: the heading, then a note and a piece, each through a temporary document.
TEST(EmbeddedHost, AccumulatorRoundsThroughTemporaryDocuments) {
  World w("Before [+Ann:new] after.¶Second¶");
  host::AutoTextEntries refa = w.app.NormalTemplate().AutoTextEntries();
  const std::string acc = "###xxx###yyy###zzz", tmp = "###xxx###yyy###zzz###tmp";
  host::Document heading = w.app.Documents().Add();
  // Set while the document is still a single empty paragraph. The marks inserted afterwards take
  // this alignment from the final mark.
  heading.Range().ParagraphFormat().SetAlignment(host::wdAlignParagraphCenter);
  heading.Range().InsertAfter("/docs/source.docx\rPrepared");
  // Given in points, but dumped as sz=22 because the model keeps font sizes in half-points.
  heading.Range().Font().SetSize(11);
  heading.Range().SetBold(true);
  heading.Range().Borders().SetEnable(true);
  heading.Range().Borders().Item(host::wdBorderHorizontal).SetLineStyle(host::wdLineStyleNone);
  // Adds one more paragraph, which leaves the final mark alone in an empty one. It still has the
  // border at this stage.
  heading.Range().InsertAfter("\r");
  w.Sel().Collapse(host::wdCollapseEnd);
  const std::int32_t e = heading.Content().End();
  // The range from e - 1 to e is just the final mark, so only the empty last paragraph loses its
  // border and the two heading lines keep theirs.
  heading.Range({.Start = e - 1, .End = e}).Borders().SetEnable(false);
  w.Sel().WholeStory();
  refa.Add({.Name = acc, .Range = w.Sel().Range()});
  heading.Close({.SaveChanges = host::wdDoNotSaveChanges});
  // Append the source's first paragraph.
  w.Select(0, 18);
  refa.Add({.Name = tmp, .Range = w.Sel().Range()});
  w.app.Documents().Add();
  w.Sel().WholeStory();
  refa(acc).Insert({.Where = w.Sel().Range(), .RichText = true});
  refa(acc).Delete();
  // Without this the selection would still cover the accumulated text, and the next insertion
  // would replace it. The point lands before the final mark, so the new piece goes above the empty
  // centred paragraph that closes the expected dump.
  w.Sel().Collapse(host::wdCollapseEnd);
  refa(tmp).Insert({.Where = w.Sel().Range(), .RichText = true});
  refa(tmp).Delete();
  w.Sel().WholeStory();
  refa.Add({.Name = acc, .Range = w.Sel().Range()});
  w.app.ActiveDocument().Close({.SaveChanges = host::wdDoNotSaveChanges});
  EXPECT_EQ(w.app.ActiveDocument().Name(), "source.docx");
  EXPECT_EQ(w.Bounds(), (Span{0, 18}));
  EXPECT_EQ(engine::model::DumpStory(w.wp.Entry(acc).main),
            "{align=center border=tlbr}[^b sz=22:/docs/source.docx¶]\n"
            "{align=center border=tlbr}[^b sz=22:Prepared¶]\n"
            "Before [+Ann:new] after.¶\n"
            "{align=center}[^b sz=22:¶]\n");
  EXPECT_EQ(w.wp.EntryNames(), std::vector<std::string>{acc});
}

// --- Units and layout --------------------------------------------------------------------------

TEST(EmbeddedHost, SentenceAndParagraphUnits) {
  // "One. Two three.  Four¶Next¶"
  struct Case {
    int at;
    std::int32_t unit;
    Span expect;
  } cases[] = {
      {1, host::wdSentence, {0, 5}},   {6, host::wdSentence, {5, 17}},  {18, host::wdSentence, {17, 22}},
      {23, host::wdSentence, {22, 27}}, {6, host::wdParagraph, {0, 22}}, {21, host::wdParagraph, {0, 22}},
      {22, host::wdParagraph, {22, 27}}, {3, host::wdStory, {0, 27}},   {3, host::wdCharacter, {3, 4}},
  };
  for (const Case& c : cases) {
    World w("One. Two three.  Four¶Next¶", {c.at, c.at});
    w.Sel().StartOf({.Unit = c.unit, .Extend = host::wdMove});
    w.Sel().EndOf({.Unit = c.unit, .Extend = host::wdExtend});
    EXPECT_EQ(w.Bounds(), c.expect) << "unit " << c.unit << " at " << c.at;
  }
  // An abbreviation of the text's language does not end its sentence.
  World abbr("Mr. Smith came at six. Then he left.¶", {5, 5});
  abbr.Sel().StartOf({.Unit = host::wdSentence, .Extend = host::wdMove});
  abbr.Sel().EndOf({.Unit = host::wdSentence, .Extend = host::wdExtend});
  EXPECT_EQ(abbr.Sel().Text(), "Mr. Smith came at six. ");
}

// A wrapped line ends where the next one starts, at 10, while the last line of a paragraph ends
// before its mark, at 15. One step right takes the end into the following line, which the line
// unit then completes. From 15 the step passes the mark to 16, and as that line is empty the end
// stays there. From 16 it goes to 17 and then 19.
TEST(EmbeddedHost, LineUnitFromTheLayout) {
  // 10 units to a line: "abcdefghij" "klmno¶", then an empty paragraph, then "pq¶".
  const char* text = "abcdefghijklmno¶¶pq¶";
  World w(text, {3, 3});
  w.Sel().StartOf({.Unit = host::wdLine, .Extend = host::wdMove});
  w.Sel().EndOf({.Unit = host::wdLine, .Extend = host::wdExtend});
  EXPECT_EQ(w.Bounds(), (Span{0, 10}));
  // One character right and the end of the line: exactly one more line each time.
  const Span steps[] = {{0, 15}, {0, 16}, {0, 19}};
  for (const Span& s : steps) {
    w.Sel().MoveRight({.Unit = host::wdCharacter, .Extend = host::wdExtend});
    w.Sel().EndOf({.Unit = host::wdLine, .Extend = host::wdExtend});
    EXPECT_EQ(w.Bounds(), s);
  }
  // The line above: one character left from a line start, then the start of that line.
  w.Select(10, 10);
  w.Sel().MoveLeft({.Unit = host::wdCharacter, .Extend = host::wdMove});
  w.Sel().StartOf({.Unit = host::wdLine, .Extend = host::wdMove});
  EXPECT_EQ(w.Bounds(), (Span{0, 0}));
}

// The page break is at 42, so page 3 starts at 43 although page 2 has room for another line. Going
// to page 9 stops at the last page instead of failing.
TEST(EmbeddedHost, PagesFromTheLayout) {
  // 10 units, 3 lines to a page: lines start at 0, 10, 20 (page 1), 30, 40 (page 2), then ↡ ends page 2.
  World w("abcdefghijabcdefghijabcdefghijabcdefghijab↡cd¶", {35, 35});
  EXPECT_EQ(w.Sel().Information(host::wdNumberOfPagesInDocument), 3);
  EXPECT_EQ(w.Sel().Information(host::wdActiveEndPageNumber), 2);
  struct Case {
    int page;
    int start;
  } cases[] = {{1, 0}, {2, 30}, {3, 43}, {9, 43}};
  for (const Case& c : cases) {
    w.Sel().GoTo({.What = host::wdGoToPage, .Which = host::wdGoToAbsolute, .Count = c.page, .Name = ""});
    EXPECT_EQ(w.Bounds(), (Span{c.start, c.start})) << "page " << c.page;
  }
  EXPECT_NE(ErrorOf([&] { w.Sel().GoTo({.What = 2}); }), 0);
  // Without a layout the host can still open and edit documents, but a page number cannot be
  // worked out, so asking for one is an error.
  EmbeddedHost no_layout;
  no_layout.Open(ParseFixture("x¶"), "/docs/x.docx");
  EXPECT_EQ(ErrorOf([&] { no_layout.Application().Selection().Information(host::wdActiveEndPageNumber); }),
            host::kErrCommandFailed);
}

TEST(EmbeddedHost, HomeKeyAndMovesByCharacter) {
  World w("abcdef¶", {3, 5});
  // Collapsing a selection uses up the first unit of the move. From {3,5}, one character right
  // gives 5 and not 6, and the call reports one unit moved.
  EXPECT_EQ(w.Sel().MoveRight({.Unit = host::wdCharacter, .Count = 1, .Extend = host::wdMove}), 1);
  EXPECT_EQ(w.Bounds(), (Span{5, 5}));
  w.Sel().MoveLeft({.Unit = host::wdCharacter, .Count = 2, .Extend = host::wdMove});
  EXPECT_EQ(w.Bounds(), (Span{3, 3}));
  w.Sel().MoveRight({.Unit = host::wdCharacter, .Count = 2, .Extend = host::wdExtend});
  EXPECT_EQ(w.Bounds(), (Span{3, 5}));
  w.Sel().HomeKey({.Unit = host::wdStory, .Extend = host::wdMove});
  EXPECT_EQ(w.Bounds(), (Span{0, 0}));
  World lines("abcdefghijklmnop¶", {13, 15});
  // Extending to the line's start moves the start from 13 to 10, where the wrapped line begins,
  // and leaves the end at 15.
  lines.Sel().HomeKey({.Unit = host::wdLine, .Extend = host::wdExtend});
  EXPECT_EQ(lines.Bounds(), (Span{10, 15}));
  // The selection is at 0 after the earlier HomeKey, so there is nowhere to go and the result is
  // zero units moved.
  EXPECT_EQ(w.Sel().MoveLeft({}), 0);
}

// --- Recorded state ------------------------------------------------------------------------------

TEST(EmbeddedHost, RecordsDisplaySettingsAndPrints) {
  int printed = 0;
  std::string printed_name;
  EmbeddedHost wp({.layout = FixedMetricLayout(10, 3), .printer = [&](const host::embedded::PrintJob& job) {
                     ++printed;
                     printed_name = job.name;
                     EXPECT_EQ(job.display.options.inserted_text_mark, host::wdInsertedTextMarkUnderline);
                     EXPECT_EQ(job.layout.PageCount(), 1);
                   }});
  wp.Open(ParseFixture("x¶"), "/docs/x.docx");
  host::Application app = wp.Application();
  app.ActiveDocument().SetTrackRevisions(false);
  app.ActiveWindow().View().SetShowParagraphs(true);
  app.ActiveWindow().ActivePane().View().SetType(host::wdPageView);
  app.ActiveWindow().SetWindowState(host::wdWindowStateMaximize);
  app.Options().SetDeletedTextColor(host::wdRed);
  app.SetVisible(false);
  app.ScreenRefresh();
  app.ActiveDocument().PrintOut();
  const host::embedded::DocumentState s = wp.State("x.docx");
  EXPECT_TRUE(s.show_paragraphs);
  EXPECT_EQ(s.window_state, host::wdWindowStateMaximize);
  EXPECT_EQ(s.print_calls, 1);
  EXPECT_EQ(printed, 1);
  EXPECT_EQ(printed_name, "x.docx");
  const host::embedded::ApplicationState a = wp.AppState();
  EXPECT_FALSE(a.visible);
  EXPECT_EQ(a.screen_refresh_calls, 1);
  EXPECT_EQ(a.options.deleted_text_color, host::wdRed);
}

TEST(EmbeddedHost, FormattingReadsAsTheStylesMakeIt) {
  // The fixture only names the two styles. Their properties are put into the definitions before
  // Open takes the document over, since doc has been moved from after that.
  engine::model::Document doc = ParseFixture("{style=Centred}[^cstyle=Strong:x]y¶");
  doc.MutableDefs().styles.styles["Strong"].rpr.bold = true;
  doc.MutableDefs().styles.styles["Centred"].ppr.jc = engine::model::Justification::Center;
  EmbeddedHost wp;
  wp.Open(std::move(doc), "/docs/s.docx");
  host::Document d = wp.Application().ActiveDocument();
  EXPECT_EQ(d.Range({.Start = 0, .End = 1}).Bold(), host::True);
  EXPECT_EQ(d.Range({.Start = 1, .End = 2}).Bold(), host::False);
  EXPECT_EQ(d.Range().ParagraphFormat().Alignment(), host::wdAlignParagraphCenter);
}

TEST(EmbeddedHost, ShowingTheApplicationAgainCallsBack) {
  std::vector<std::string> shown;
  // The callback needs the host, which does not exist yet when its options are written, so it goes
  // through this pointer. It is set before visibility is first changed, because calling back
  // earlier would dereference null.
  EmbeddedHost* self = nullptr;
  EmbeddedHost wp({.shown = [&] { shown.push_back(engine::model::Dump(self->ActiveModel())); }});
  self = &wp;
  wp.Open(ParseFixture("x¶"), "/docs/x.docx");
  host::Application app = wp.Application();
  app.SetVisible(true);  // already visible: nothing to show
  app.SetVisible(false);
  app.Documents().Add();
  app.Selection().InsertAfter("result");
  // Only the change from hidden to visible calls back, and the callback then sees the document
  // active at that moment. The single expected entry is the added document's text, not the
  // source's.
  app.SetVisible(true);
  EXPECT_EQ(shown, std::vector<std::string>{"result¶\n"});
}

TEST(EmbeddedHost, FontAndParagraphFormatReadBack) {
  World w("[*ab]cd¶ef¶");
  host::Range r = w.Doc().Range({.Start = 0, .End = 2});
  EXPECT_EQ(r.Bold(), host::True);
  // Four characters, two bold and two not, have no single answer, so the mixed-value number is
  // returned in place of true or false. Alignment over differing paragraphs does the same below.
  EXPECT_EQ(w.Doc().Range({.Start = 0, .End = 4}).Bold(), 9999999);
  w.Select(2, 4);
  w.Sel().Font().SetUnderline(host::True);
  // Switching an attribute off is stored as an explicit "off", visible as !strike in the dump, and
  // is not the same as having no setting.
  w.Sel().Font().SetStrikeThrough(false);
  EXPECT_EQ(w.Sel().Font().Underline(), host::wdUnderlineSingle);
  // Alignment belongs to the paragraph, so a range covering part of it changes the whole
  // paragraph, and the second one is left alone.
  w.Doc().Range({.Start = 0, .End = 3}).ParagraphFormat().SetAlignment(host::wdAlignParagraphCenter);
  EXPECT_EQ(w.Doc().Range({.Start = 0, .End = 1}).ParagraphFormat().Alignment(), host::wdAlignParagraphCenter);
  EXPECT_EQ(w.Doc().Range().ParagraphFormat().Alignment(), 9999999);
  EXPECT_EQ(w.ActiveDump(), "{align=center}[*ab][^!strike u=single:cd]¶\nef¶\n");
}

}  // namespace
