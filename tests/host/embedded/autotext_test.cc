// AutoText entries: rich copies, the styles and notes they bring, shared storage.

#include "host/embedded/embedded_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world.h"

namespace {

using namespace embedded_host_test;

const char* kRich =
    "{style=Title align=center}[*Heading]¶"
    "Some [+Ann@2001-12-21T14:05:09:inserted] and [-Bob:deleted] [^i sz=22:text].¶"
    "[Tc¤[+Ann:d]¤¦]"
    "{style=Closing sect=continuous}End¶";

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
  EXPECT_EQ(w.Doc().Range().Revisions().Count(), 3);
}

// The run copies a paragraph once for each of its revisions: copies of one stretch of unchanged
// text share one slice, and an edit between them gives the next copy the edited text.
TEST(EmbeddedHost, CopiesOfTheSameStretchShareTheirStorageUntilAnEdit) {
  World w("First [+Ann:one] and [-Bob:two]¶Second¶");
  host::AutoTextEntries entries = w.app.NormalTemplate().AutoTextEntries();
  entries.Add({.Name = "a", .Range = w.Doc().Range({.Start = 0, .End = 20})});
  entries.Add({.Name = "b", .Range = w.Doc().Range({.Start = 0, .End = 20})});
  entries.Add({.Name = "c", .Range = w.Doc().Range({.Start = 6, .End = 20})});
  EXPECT_EQ(w.wp.Entry("a").main.RootIdentity(), w.wp.Entry("b").main.RootIdentity());
  EXPECT_NE(w.wp.Entry("a").main.RootIdentity(), w.wp.Entry("c").main.RootIdentity());
  EXPECT_EQ(entries("c").Value(), entries("a").Value().substr(6));
  w.Doc().Range({.Start = 0, .End = 0}).InsertBefore("New ");
  entries.Add({.Name = "d", .Range = w.Doc().Range({.Start = 0, .End = 20})});
  EXPECT_EQ(entries("d").Value(), "New " + entries("a").Value().substr(0, 16));
  EXPECT_EQ(entries("a").Value(), entries("b").Value());
}

TEST(EmbeddedHost, ACopyOfTheLastParagraphEndsNoSectionElsewhere) {
  // The final mark carries the document's last section; a copy of it put anywhere but over a
  // final mark is an ordinary paragraph end, so no section break appears after the copy.
  World w("First¶{sect=nextpage}Last¶");
  host::AutoTextEntries entries = w.app.NormalTemplate().AutoTextEntries();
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
  EXPECT_EQ(w.wp.ActiveModel().defs->styles.Find("Fancy"), nullptr);
  w.Sel().WholeStory();
  entries("fancy").Insert({.Where = w.Sel().Range(), .RichText = true});
  EXPECT_NE(w.wp.ActiveModel().defs->styles.Find("Fancy"), nullptr);
  EXPECT_EQ(w.ActiveDump(), "{style=Fancy}x¶\n");
}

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
  auto ref = std::make_shared<engine::model::Attributes>(*doc.main.AttrsAt(0));
  auto note = std::make_shared<engine::model::NoteRef>();
  note->id = 1;
  ref->note = note;
  doc.main.Insert(1, engine::model::Story(std::u16string(1, engine::model::kNoteReference), ref));
  doc.footnotes[1] = engine::model::ParseFixtureStory("the note¶");
  EmbeddedHost wp({.layout = FixedMetricLayout(10, 3)});
  wp.Open(std::move(doc), "/docs/n.docx");
  host::Application app = wp.Application();
  host::AutoTextEntries entries = app.NormalTemplate().AutoTextEntries();
  entries.Add({.Name = "piece", .Range = app.ActiveDocument().Range({.Start = 0, .End = 3})});
  app.Documents().Add();
  // The same piece twice: the second reference gets a note of its own.
  for (int i = 0; i < 2; ++i) {
    app.Selection().Collapse(host::wdCollapseEnd);
    entries("piece").Insert({.Where = app.Selection().Range(), .RichText = true});
  }
  const engine::model::Document& copy = wp.ActiveModel();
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
  heading.Range().ParagraphFormat().SetAlignment(host::wdAlignParagraphCenter);
  heading.Range().InsertAfter("/docs/source.docx\rPrepared");
  heading.Range().Font().SetSize(11);
  heading.Range().SetBold(true);
  heading.Range().Borders().SetEnable(true);
  heading.Range().Borders().Item(host::wdBorderHorizontal).SetLineStyle(host::wdLineStyleNone);
  heading.Range().InsertAfter("\r");
  w.Sel().Collapse(host::wdCollapseEnd);
  const std::int32_t e = heading.Content().End();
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

}  // namespace
