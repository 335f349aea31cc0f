// Attaching to the embedded host, its documents and the Normal template.

#include "host/embedded/embedded_host.h"

#include <gtest/gtest.h>

#include "world.h"

namespace {

using namespace embedded_host_test;

TEST(EmbeddedHost, AttachesAsWordApplicationOnly) {
  World w("Hello¶");
  EXPECT_EQ(w.Doc().Name(), "source.docx");
  EXPECT_EQ(w.Doc().FullName(), "/docs/source.docx");
  EXPECT_EQ(ErrorOf([&] { w.wp.Objects().GetObject("Excel.Application"); }), host::kErrCannotCreateObject);
  EmbeddedHost empty;
  host::Application app = empty.Objects().GetObject("Word.Application");
  EXPECT_EQ(app.Documents().Count(), 0);
  EXPECT_NE(ErrorOf([&] { app.ActiveDocument(); }), 0);
  EXPECT_NE(ErrorOf([&] { app.Selection().Start(); }), 0);
}

// The application hands out one selection object while a document stays active; it holds the
// host, and still the application is gone with the host.
TEST(EmbeddedHost, TheApplicationGoesWithItsHost) {
  host::Application app;
  host::Selection sel;
  {
    World w("Hello¶", {1, 3});
    app = w.app;
    sel = app.Selection();
    EXPECT_EQ(app.Selection().End(), 3);
  }
  EXPECT_EQ(ErrorOf([&] { app.Selection(); }), host::kErrCannotCreateObject);
  EXPECT_EQ(ErrorOf([&] { app.ActiveDocument(); }), host::kErrCannotCreateObject);
  EXPECT_EQ(sel.End(), 3);  // what was taken before reads on
}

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
  added.Close();
  EXPECT_EQ(w.app.ActiveDocument().FullName(), "/docs/source.docx");
  EXPECT_EQ(w.Bounds(), (Span{3, 5}));
  EXPECT_EQ(w.app.Documents().Count(), 1);
  EXPECT_EQ(w.app.Documents().Item("source.docx").FullName(), "/docs/source.docx");
  EXPECT_EQ(w.app.Documents().Item("/docs/source.docx").Name(), "source.docx");
}

TEST(EmbeddedHost, NewDocumentsComeFromTheNormalTemplate) {
  World w("{style=Heading1 sect=nextpage}Title¶Body¶");
  w.app.Documents().Add();
  const engine::model::Document& blank = w.wp.ActiveModel();
  EXPECT_EQ(Dump(blank), "¶\n");
  EXPECT_NE(blank.defs->styles.Find("Heading1"), nullptr);
  EXPECT_EQ(w.app.NormalTemplate().AutoTextEntries().Count(), 0);
  EXPECT_FALSE(w.app.ActiveDocument().TrackRevisions());
}

}  // namespace
