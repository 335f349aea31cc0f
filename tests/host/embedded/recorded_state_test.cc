// Recorded settings, printing, showing the application, formatting read back.

#include "host/embedded/embedded_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world.h"

namespace {

using namespace embedded_host_test;

TEST(EmbeddedHost, RecordsDisplaySettingsAndPrints) {
  int printed = 0;
  std::string printed_name;
  // Expectations inside the printer callback count only if it runs, which the check on printed
  // below makes sure of.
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
  // The refresh is counted although the application was hidden just before.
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
  engine::model::Document doc = ParseFixture("{style=Centred}[^cstyle=Strong:x]y¶");
  // The fixture text names the styles; the properties under test are set here, before the document
  // is moved into the host. Strong covers x alone, at position 0, so y at 1 reads as not bold.
  doc.MutableDefs().styles.styles["Strong"].rpr.bold = true;
  doc.MutableDefs().styles.styles["Centred"].ppr.jc = engine::model::Justification::Center;
  EmbeddedHost wp;
  wp.Open(std::move(doc), "/docs/s.docx");
  host::Document d = wp.Application().ActiveDocument();
  EXPECT_EQ(d.Range({.Start = 0, .End = 1}).Bold(), host::True);
  EXPECT_EQ(d.Range({.Start = 1, .End = 2}).Bold(), host::False);
  EXPECT_EQ(d.Range().ParagraphFormat().Alignment(), host::wdAlignParagraphCenter);
}

TEST(EmbeddedHost, HidingAndShowingTheApplicationCallBack) {
  std::vector<std::string> shown;
  int hidden = 0;
  EmbeddedHost* self = nullptr;
  // The callback needs the host it is passed to, which does not exist yet, so it captures the
  // pointer by reference. The pointer must be set before a call that shows the application.
  EmbeddedHost wp({.shown = [&] { shown.push_back(engine::model::Dump(self->ActiveModel())); },
                   .hidden = [&] { ++hidden; }});
  self = &wp;
  wp.Open(ParseFixture("x¶"), "/docs/x.docx");
  host::Application app = wp.Application();
  app.SetVisible(true);  // already visible: nothing to show
  app.SetVisible(false);
  app.SetVisible(false);  // already hidden: nothing to hide
  EXPECT_EQ(hidden, 1);
  // The document added while hidden becomes the active one, so the dump taken on showing holds
  // result and not x. The single entry also proves that the first SetVisible(true) called nothing
  // back.
  app.Documents().Add();
  app.Selection().InsertAfter("result");
  app.SetVisible(true);
  EXPECT_EQ(shown, std::vector<std::string>{"result¶\n"});
  EXPECT_EQ(hidden, 1);
}

TEST(EmbeddedHost, FontAndParagraphFormatReadBack) {
  World w("[*ab]cd¶ef¶");
  host::Range r = w.Doc().Range({.Start = 0, .End = 2});
  EXPECT_EQ(r.Bold(), host::True);
  // Positions 0 to 4 hold bold ab and plain cd, so the mixed range reads as 9999999. The alignment
  // of the whole story does likewise below, with one paragraph centred and the other not.
  EXPECT_EQ(w.Doc().Range({.Start = 0, .End = 4}).Bold(), 9999999);
  w.Select(2, 4);
  w.Sel().Font().SetUnderline(host::True);
  w.Sel().Font().SetStrikeThrough(false);
  EXPECT_EQ(w.Sel().Font().Underline(), host::wdUnderlineSingle);
  // The range ends inside the first paragraph, yet the whole paragraph is centred and ef is left
  // alone.
  w.Doc().Range({.Start = 0, .End = 3}).ParagraphFormat().SetAlignment(host::wdAlignParagraphCenter);
  EXPECT_EQ(w.Doc().Range({.Start = 0, .End = 1}).ParagraphFormat().Alignment(), host::wdAlignParagraphCenter);
  EXPECT_EQ(w.Doc().Range().ParagraphFormat().Alignment(), 9999999);
  EXPECT_EQ(w.ActiveDump(), "{align=center}[*ab][^!strike u=single:cd]¶\nef¶\n");
}

}  // namespace
