/*
 * Checks how a selection is trimmed of paragraph marks and row markers, extended to the element
 * chosen in a dialog, or set to a whole page. Cases are tables of fixtures and character
 * positions, counted from 0 with each mark as one position. A case opens its own Doc, so no
 * selection, view or dialog choice carries over to the next; it sets the state, calls the function
 * under test and reads the selection back.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/model/testing/fixture.h"
#include "host/embedded/embedded_host.h"
#include "selection/selection.h"
#include "ui/frm_rev_choice.h"

namespace {

struct Span {
  std::int32_t start, end;
  friend bool operator==(const Span&, const Span&) = default;
};

// Lets googletest print a readable range when a comparison fails; it is found through the
// namespace it shares with Span.
std::ostream& operator<<(std::ostream& os, const Span& s) { return os << "[" << s.start << ", " << s.end << ")"; }

// One document open in the embedded host, with a dialog to choose the element from.
struct Doc {
  explicit Doc(const std::string& fixture, int units_per_line = 20, int lines_per_page = 4)
      : wp({.layout = host::embedded::FixedMetricLayout(units_per_line, lines_per_page)}) {
    wp.Open(engine::model::ParseFixture(fixture), "/tmp/Work.docx");
    app = wp.Application();
    // The dialog takes the application object, so it can be made only after app has been assigned.
    form = std::make_unique<ui::FrmRevChoice>(app);
  }
  void Select(Span s) {
    app.Selection().SetStart(s.start);
    app.Selection().SetEnd(s.end);
  }
  Span Selected() { return {app.Selection().Start(), app.Selection().End()}; }
  std::string SelectedText() { return app.Selection().Text(); }
  void Choose(const char* option) { form->Fire(ui::EventKind::Click, option); }

  host::embedded::EmbeddedHost wp;
  host::Application app;
  std::unique_ptr<ui::FrmRevChoice> form;
};

struct TrimCase {
  const char* name;
  const char* fixture;
  Span before, after;
};

// Each case's selection `before`, trimmed by `trim`, is `after`.
template <std::size_t N>
void ExpectTrimmed(void (*trim)(const host::Application&), const TrimCase (&cases)[N]) {
  for (const TrimCase& c : cases) {
    Doc d(c.fixture);
    d.Select(c.before);
    trim(d.app);
    EXPECT_EQ(d.Selected(), c.after) << c.name;
  }
}

TEST(TrimParagraphMarks, MovesOffLeadingAndDoubledMarks) {
  // In the first case the marks at 0 and 1 are skipped, so the start moves to 2. In "Text¶¶¶more¶"
  // the marks are at 4, 5 and 6, and the end moves from 7 back to 5: one mark after the text stays
  // selected. A single mark alone is left as it is.
  const TrimCase cases[] = {
      {"two empty paragraphs first", "¶¶Text here.¶", {0, 8}, {2, 8}},
      {"one paragraph mark alone", "ab¶cd¶", {2, 3}, {2, 3}},
      {"text then several marks", "Text¶¶¶more¶", {0, 7}, {0, 5}},
      {"two marks", "a¶¶b¶", {1, 3}, {2, 3}},
      {"ordinary text", "Hello world¶", {1, 5}, {1, 5}},
  };
  ExpectTrimmed(selection::TrimParagraphMarks, cases);
}

TEST(TrimRowMarkers, MovesOffEndOfRowMarks) {
  // a0 ¤1 b2 ¤3 ¦4 c5 ¤6 d7 ¤8 ¦9 x10
  const TrimCase cases[] = {
      {"starts on a row mark", "[Ta¤b¤¦c¤d¤¦]x¶", {4, 8}, {5, 8}},
      {"ends with a row mark", "[Ta¤b¤¦c¤d¤¦]x¶", {5, 10}, {5, 9}},
      {"row marks only", "[Ta¤b¤¦c¤d¤¦]x¶", {4, 5}, {5, 5}},
      {"inside a cell", "[Ta¤b¤¦c¤d¤¦]x¶", {0, 1}, {0, 1}},
  };
  ExpectTrimmed(selection::TrimRowMarkers, cases);
}

struct ExtendCase {
  const char* name;
  const char* option;
  const char* fixture;
  Span revision;
  const char* selected;  // the text selected afterwards
};

TEST(ExtendToElement, SelectsTheChosenElement) {
  // The start goes back to the start of its element, while an end that lies in a later element
  // stays put: [15, 24) becomes "Three four.\rSix", not the whole third paragraph. The lines
  // option adds the line before and the line after, as far as they exist: [2, 3) gives [0, 40) and
  // [25, 26) gives [0, 60). In a table the sentence option yields the row, where each cell or row
  // mark reads as \r\a.
  const ExtendCase cases[] = {
      {"paragraph", "optbtPara", "One two.¶Three four five.¶Six.¶", {15, 19}, "Three four five.\r"},
      {"paragraph, revision into the next", "optbtPara", "One two.¶Three four.¶Six seven.¶", {15, 24},
       "Three four.\rSix"},
      {"sentence", "optbtSentence", "First one. Second one here. Third.¶", {18, 21}, "Second one here. "},
      {"sentence shorter than the revision", "optbtSentence", "First one. Second. Third one.¶", {11, 25},
       "Second. Third "},
      // 20 units to a line: lines [0,20) [20,40) [40,60) [60,80) ...
      {"3 lines, first line", "optbtLines", "aaaaaaaaaaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbccccccccccccccccccccdddd¶", {2, 3},
       "aaaaaaaaaaaaaaaaaaaabbbbbbbbbbbbbbbbbbbb"},
      {"3 lines, middle line", "optbtLines", "aaaaaaaaaaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbccccccccccccccccccccdddd¶",
       {25, 26}, "aaaaaaaaaaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbcccccccccccccccccccc"},
      {"3 lines, last line", "optbtLines", "aaaaaaaaaaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbcccc¶", {41, 42},
       "bbbbbbbbbbbbbbbbbbbbcccc\r"},
      {"table cell gives the row", "optbtSentence", "Before.¶[TCell one¤Two¤¦Three¤Four¤¦]After.¶", {13, 16},
       "Cell one\r\aTwo\r\a\r\a"},
  };
  for (const ExtendCase& c : cases) {
    Doc d(c.fixture);
    // The click must come before RevisionOptions is built from the form below, since that is how
    // the choice reaches ExtendToElement.
    d.Choose(c.option);
    d.Select(c.revision);
    selection::ExtendToElement(d.app, ui::RevisionOptions(*d.form), c.revision.start, c.revision.end);
    EXPECT_EQ(d.SelectedText(), c.selected) << c.name;
    // Whatever the element, the result has to cover the revision, even where the revision is the
    // longer of the two.
    EXPECT_LE(d.Selected().start, c.revision.start) << c.name;
    EXPECT_GE(d.Selected().end, c.revision.end) << c.name;
  }
}

TEST(SelectPage, SelectsOnePage) {
  // 20 units to a line, 2 lines to a page: pages start at 0, 40, 80.
  const std::string text = std::string(40, 'a') + std::string(40, 'b') + std::string(10, 'c') + "¶";
  struct Case {
    const char* name;
    int page, count;
    Span expected;
  } cases[] = {
      // A page's last character is its own: a wrapped word's last letter, a paragraph mark.
      {"first of three", 1, 3, {0, 40}},
      {"middle", 2, 3, {40, 80}},
      {"last", 3, 3, {80, 91}},
  };
  for (const Case& c : cases) {
    Doc d(text, 20, 2);
    // The expected ranges hold only if the layout gives three pages, so the test stops here
    // otherwise.
    ASSERT_EQ(d.app.Selection().Information(host::wdNumberOfPagesInDocument), 3);
    // Starting in normal view makes the last check show that SelectPage itself switches to page
    // view.
    d.app.ActiveWindow().ActivePane().View().SetType(host::wdNormalView);
    selection::SelectPage(d.app, d.app.Documents(), "Work.docx", c.page, c.count);
    EXPECT_EQ(d.Selected(), c.expected) << c.name;
    EXPECT_EQ(d.app.ActiveWindow().ActivePane().View().Type(), host::wdPageView) << c.name;
  }
  // A page break that ends a page stays behind: the collected pages run on without it.
  Doc broken("First page.↡Second page.¶", 20, 2);
  selection::SelectPage(broken.app, broken.app.Documents(), "Work.docx", 1, 2);
  EXPECT_EQ(broken.SelectedText(), "First page.");
  Doc one("Just one page.¶", 20, 2);
  selection::SelectPage(one.app, one.app.Documents(), "Work.docx", 1, 1);
  // The 14 characters and the closing paragraph mark make 15: the last page keeps its mark.
  EXPECT_EQ(one.Selected(), (Span{0, 15}));
}

}  // namespace
