// Lines and pages of the real-metric layout on documents built in the test.
// Pinned fonts: Carlito Regular (Calibri, 11 pt: single line 268.55 twips, 48 lines on a Letter
// page with 1 inch margins).

#include "engine/layout/text_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "engine/layout/pinned_fonts.h"
#include "engine/model/testing/fixture.h"
#include "support/layout_fixture.h"
#include "support/model_from_xml.h"

namespace engine::layout {
namespace {

using model::Pos;

using test_support::Repeat;
// A fixture with the body font stated: Calibri 11 pt, no spacing after, single lines.
const auto Doc = test_support::CalibriFixture;

// Position of the n-th (0-based) paragraph's start.
Pos ParaStart(const model::Document& doc, int n) { return n == 0 ? 0 : doc.main.NthParagraphEnd(n - 1) + 1; }

// The text of the lines of paragraph `n`, as LineAt walks them.
std::vector<std::u16string> LinesOf(const TextLayout& layout, const model::Document& doc, int n) {
  std::vector<std::u16string> out;
  Pos p = ParaStart(doc, n);
  const Pos end = doc.main.NthParagraphEnd(n) + 1;
  while (p < end) {
    model::Span s = layout.LineAt(p);
    EXPECT_EQ(s.start, p);
    if (s.end <= p) break;
    out.push_back(doc.main.Text(s.start, s.end));
    p = s.end;
  }
  return out;
}

std::u16string LastWord(std::u16string line) {
  while (!line.empty() && (line.back() == u' ' || line.back() == u'\r')) line.pop_back();
  auto at = line.find_last_of(u' ');
  return at == std::u16string::npos ? line : line.substr(at + 1);
}

// The same paragraphs in a .docx, converted by LibreOffice 7 to PDF: the last word of each line.
TEST(TextLayoutLinesTest, BreakWhereLibreOfficeBreaksTheSameParagraphs) {
  REQUIRE_PINNED_FONTS();
  model::Document doc = Doc(
      "The quick brown fox jumps over the lazy dog while the committee reviews every amendment that was "
      "tracked in the draft, and the editor writes a short note for each change so that the reader finds it "
      "on the right page without searching through the whole document again.¶"
      "{indent=0,0,720 align=both}Justified text with a first line indent keeps its breaks where the plain "
      "text would have them, because the extra space is spread over the gaps only after the words of each "
      "line have been chosen by the greedy rule.¶"
      "{indent=1440,1440,0}Indented on both sides, this paragraph has a narrower measure, so its lines hold "
      "fewer words and it wraps more often than the paragraphs around it on the same page.¶"
      "Supercalifragilisticexpialidocious words and antidisestablishmentarianism test longer tokens, and "
      "hyphen-separated compounds like state-of-the-art or well-known may break after their hyphens when the "
      "line is full.¶");
  TextLayout layout;
  layout.Rebuild(doc);
  const std::vector<std::vector<std::u16string>> expected = {
      {u"was", u"the", u"again."},
      {u"them,", u"by", u"rule."},
      {u"its", u"paragraphs", u"page."},
      {u"and", u"when", u"full."},
  };
  for (int n = 0; n < 4; ++n) {
    auto lines = LinesOf(layout, doc, n);
    std::vector<std::u16string> last;
    for (const auto& l : lines) last.push_back(LastWord(l));
    EXPECT_EQ(last, expected[static_cast<std::size_t>(n)]) << "paragraph " << n;
  }
  EXPECT_EQ(layout.PageCount(), 1);
}

// A word longer than the line is cut where it overflows, once per line; the words after it
// still take their places and are drawn, however many cuts come before them.
TEST(TextLayoutLinesTest, WordsAfterAWordLongerThanTheLineAreSetAndDrawn) {
  REQUIRE_PINNED_FONTS();
  for (int cuts : {1, 2, 3}) {
    const std::string word(static_cast<std::size_t>(cuts) * 150, 'x');
    model::Document doc = Doc(word + " tail words here¶next¶");
    TextLayout layout({.glyphs = true});
    layout.Rebuild(doc);
    std::size_t glyphs = 0;
    Pos covered = 0;
    for (const auto& line : layout.Pages().front().lines) {
      if (line.source.start >= doc.main.NthParagraphEnd(0)) break;
      covered = line.source.end;
      for (const auto& run : line.runs) glyphs += run.glyphs.size();
    }
    EXPECT_EQ(glyphs, word.size() + std::string(" tail words here").size()) << cuts << " cuts";
    EXPECT_EQ(covered, doc.main.NthParagraphEnd(0) + 1) << cuts << " cuts";
  }
}

TEST(TextLayoutLinesTest, SoftBreaksEmptyParagraphsAndTabs) {
  REQUIRE_PINNED_FONTS();
  model::Document doc = Doc("one↵two¶¶a→b→c¶" + Repeat("word ", 40) + "end¶");
  TextLayout layout;
  layout.Rebuild(doc);
  // A line break ends a line inside its paragraph; the mark ends the last line.
  EXPECT_EQ(layout.LineAt(0), (model::Span{0, 4}));
  EXPECT_EQ(layout.LineAt(4), (model::Span{4, 8}));
  // An empty paragraph is a line of its own (its mark).
  EXPECT_EQ(layout.LineAt(8), (model::Span{8, 9}));
  // Tabs do not break a short line.
  EXPECT_EQ(layout.LineAt(10), (model::Span{9, 15}));
  // The long paragraph wraps after a space; its lines cover it without gaps.
  auto lines = LinesOf(layout, doc, 3);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.front().back(), u' ');
  // The end of the story belongs to the last line.
  EXPECT_EQ(layout.LineAt(doc.main.Length()).end, doc.main.Length());
}

TEST(TextLayoutLinesTest, DeletedTextTakesItsPlaceAndHiddenTextNone) {
  REQUIRE_PINNED_FONTS();
  const std::string words = Repeat("alpha ", 12);
  model::Document plain = Doc(words + Repeat("beta ", 12) + "¶");
  model::Document deleted = Doc(words + "[-Bob:" + Repeat("beta ", 12) + "]¶");
  model::Document hidden = Doc(words + "[^vanish:" + Repeat("beta ", 12) + "]¶");
  TextLayout a, b, c;
  a.Rebuild(plain);
  b.Rebuild(deleted);
  c.Rebuild(hidden);
  EXPECT_EQ(a.LineAt(0), b.LineAt(0));
  EXPECT_GT(a.LineAt(0).end, 0);
  EXPECT_LT(a.LineAt(0).end, plain.main.Length());
  EXPECT_EQ(c.LineAt(0).end, hidden.main.Length());  // one line: the hidden words take no room
}

// A paragraph of exactly `lines` lines (as this layout breaks it), in fixture notation without its mark.
std::string ParagraphOfLines(int lines) {
  std::string text;
  for (int words = 1; words < 400; ++words) {
    text += "words ";
    model::Document doc = Doc(text + "¶");
    TextLayout layout;
    layout.Rebuild(doc);
    if (static_cast<int>(layout.Lines().size()) == lines) return text;
  }
  ADD_FAILURE() << "no paragraph of " << lines << " lines";
  return text;
}

struct PageCase {
  const char* name;
  std::string notation;
  int pages;
  std::vector<std::pair<int, int>> on_page;  // (paragraph index, page of its start)
};

// 48 single lines fit on a page; the cases fill the first page to a known line first.
TEST(TextLayoutPagesTest, PaginationRules) {
  REQUIRE_PINNED_FONTS();
  const std::string two = ParagraphOfLines(2) + "¶";
  const std::string three = ParagraphOfLines(3) + "¶";
  const PageCase cases[] = {
      {"48 lines fill a page", Repeat("x¶", 48), 1, {{47, 1}}},
      {"the 49th line starts the next", Repeat("x¶", 49), 2, {{47, 1}, {48, 2}}},
      {"page break character", "a↡b¶c¶", 2, {{0, 1}, {1, 2}}},
      {"page break before", "a¶{pagebreak}b¶", 2, {{0, 1}, {1, 2}}},
      {"a mark right after a page break stays on its page", "a¶↡¶b¶", 2, {{1, 1}, {2, 2}}},
      {"page break before at the top of a page adds none", "{pagebreak}a¶", 1, {{0, 1}}},
      {"orphan: a first line alone moves with its paragraph", Repeat("x¶", 47) + three, 2, {{46, 1}, {47, 2}}},
      {"widow and orphan: three lines with two places move", Repeat("x¶", 46) + three, 2, {{45, 1}, {46, 2}}},
      {"no widow control: lines split where the page ends", Repeat("x¶", 47) + "{nowidow}" + three, 2, {{47, 1}}},
      {"keep lines together", Repeat("x¶", 47) + "{keeplines}" + two, 2, {{47, 2}}},
      {"without keep lines the paragraph splits", Repeat("x¶", 46) + "{nowidow}" + three, 2, {{46, 1}}},
      {"keep with next", Repeat("x¶", 47) + "{keepnext}Heading¶" + two, 2, {{46, 1}, {47, 2}, {48, 2}}},
      {"keep with next: a chain longer than a page stays", Repeat("{keepnext}x¶", 60) + "y¶", 2, {{0, 1}, {47, 1}}},
      {"spacing after counts", Repeat("{after=240}x¶", 26), 2, {{25, 2}}},
      // 27 paragraphs of 200 + 268.55 twips fill page 1; page 2 holds 28 when the first drops its space.
      {"spacing before is dropped at the top of a flowed page", Repeat("{before=200}x¶", 55), 2,
       {{26, 1}, {27, 2}, {54, 2}}},
      {"section, next page", "a{sect=nextpage}¶b{sect=nextpage}¶", 2, {{0, 1}, {1, 2}}},
      {"section, continuous", "a{sect=nextpage}¶b{sect=continuous}¶", 1, {{1, 1}}},
      {"section, odd page: a blank page before", "a{sect=nextpage}¶b{sect=oddpage}¶c¶", 4, {{1, 3}, {2, 4}}},
      {"section, even page: none needed", "a{sect=nextpage}¶b{sect=evenpage}¶", 2, {{1, 2}}},
  };
  for (const auto& c : cases) {
    model::Document doc = Doc(c.notation);
    TextLayout layout;
    layout.Rebuild(doc);
    EXPECT_EQ(layout.PageCount(), c.pages) << c.name;
    for (auto [para, page] : c.on_page)
      EXPECT_EQ(layout.PageOf(ParaStart(doc, para)), page) << c.name << ", paragraph " << para;
  }
}

// Changes the paragraph properties on the mark of paragraph `n`.
void EditPara(model::Document& doc, int n, const std::function<void(model::ParaProps&)>& edit) {
  const Pos mark = doc.main.NthParagraphEnd(n);
  doc.main.MapAttrs(mark, mark + 1, [&](const model::AttrPtr& a) {
    auto para = std::make_shared<model::ParaProps>(a->mark && a->mark->para ? *a->mark->para : model::ParaProps{});
    edit(*para);
    auto mark_props = std::make_shared<model::MarkProps>(*a->mark);
    mark_props->para = para;
    auto out = std::make_shared<model::Attributes>(*a);
    out->mark = mark_props;
    return model::AttrPtr(out);
  });
}

// Gives paragraph `n` single half-point rules above and below (10 twips each).
void Box(model::Document& doc, int n) {
  EditPara(doc, n, [](model::ParaProps& para) {
    model::BorderLine rule{.style = "single", .size = 4};
    para.borders.top = rule;
    para.borders.bottom = rule;
  });
}

TEST(TextLayoutPagesTest, ParagraphBordersTakeTheirRulesRoom) {
  REQUIRE_PINNED_FONTS();
  // Every other paragraph boxed: 24 pairs would need 48 lines and 480 twips of rules; the last
  // boxed one moves to page 2.
  model::Document alternate = Doc(Repeat("x¶", 48));
  for (int i = 0; i < 48; i += 2) Box(alternate, i);
  TextLayout a;
  a.Rebuild(alternate);
  EXPECT_EQ(a.PageOf(ParaStart(alternate, 45)), 1);
  EXPECT_EQ(a.PageOf(ParaStart(alternate, 46)), 2);
  // A run of paragraphs with the same borders shares one rule above and one below.
  model::Document run = Doc(Repeat("x¶", 48));
  for (int i = 0; i < 48; ++i) Box(run, i);
  TextLayout b;
  b.Rebuild(run);
  EXPECT_EQ(b.PageCount(), 1);
}

// Turns the character at `ref` of `story` into a reference to the note `note` (in a note's own
// story, its mark).
void MakeNoteReference(model::Story& story, Pos ref, model::NoteRef note) {
  story.MapAttrs(ref, ref + 1, [&](const model::AttrPtr& a) {
    auto out = std::make_shared<model::Attributes>(*a);
    out->note = std::make_shared<model::NoteRef>(note);
    return model::AttrPtr(out);
  });
  model::Story mark(std::u16string(1, model::kNoteReference), story.AttrsAt(ref));
  story.Erase(ref, ref + 1);
  story.Insert(ref, mark);
}

TEST(TextLayoutPagesTest, AFootnoteTakesRoomOnThePageOfItsReference) {
  REQUIRE_PINNED_FONTS();
  // 48 lines fill a page; a reference on the 48th line brings a note of two lines and the
  // separator, so that line goes to page 2. Without the note it stays.
  auto build = [](bool with_note) {
    model::Document doc = Doc(Repeat("x¶", 47) + "y*¶");
    const Pos ref = ParaStart(doc, 47) + 1;
    if (with_note) {
      doc.footnotes[1] = model::ParseFixtureStory("first line of the note↵second line¶");
      MakeNoteReference(doc.main, ref, {.endnote = false, .id = 1});
    }
    return doc;
  };
  model::Document plain = build(false), noted = build(true);
  TextLayout a, b;
  a.Rebuild(plain);
  b.Rebuild(noted);
  EXPECT_EQ(a.PageCount(), 1);
  EXPECT_EQ(b.PageCount(), 2);
  EXPECT_EQ(b.PageOf(ParaStart(noted, 47)), 2);
  EXPECT_EQ(b.PageOf(ParaStart(noted, 46)), 1);
}

TEST(TextLayoutPagesTest, EndnotesFollowTheLastParagraph) {
  REQUIRE_PINNED_FONTS();
  // Endnotes stand after the body, under their separator, and run on to a new page when the last
  // page is full; an endnote without a reference is not shown.
  struct Case {
    int body_lines;
    const char* note;
    bool referenced;
    int pages;
  };
  const Case cases[] = {
      {40, "a note of one line¶", true, 1},
      {46, "first↵second↵third¶", true, 2},
      {46, "first↵second↵third¶", false, 1},
      {47, "one line¶", true, 2},
  };
  for (const Case& c : cases) {
    model::Document doc = Doc(Repeat("x¶", c.body_lines - 1) + "y*¶");
    doc.endnotes[1] = model::ParseFixtureStory(c.note);
    if (c.referenced) {
      MakeNoteReference(doc.main, ParaStart(doc, c.body_lines - 1) + 1, {.endnote = true, .id = 1});
    }
    TextLayout layout;
    layout.Rebuild(doc);
    EXPECT_EQ(layout.PageCount(), c.pages) << c.body_lines << " lines, " << c.note << (c.referenced ? "" : " (unreferenced)");
    // The body itself stays on the first page.
    EXPECT_EQ(layout.PageOf(ParaStart(doc, c.body_lines - 1)), 1);
  }
}

// The labels of a drawn page's note reference runs, in order.
std::vector<std::u16string> NoteLabels(const LaidOutPage& page) {
  std::vector<std::u16string> out;
  for (const auto& ln : page.lines)
    for (const auto& run : ln.runs)
      if (run.kind == RunKind::NoteReference) out.push_back(run.text);
  return out;
}

TEST(TextLayoutPagesTest, DrawnNotesAreNumberedByTheirReferencesAndStandAtThePageFoot) {
  REQUIRE_PINNED_FONTS();
  // Footnote 7 is referenced before footnote 3, so it is number 1; the endnote is "i". The
  // notes' own marks show the same numbers, the footnotes under the body at the page's foot, the
  // endnote after the last paragraph.
  model::Document doc = Doc("a*¶b*¶c*¶");
  doc.footnotes[3] = model::ParseFixtureStory("*note three¶");
  doc.footnotes[7] = model::ParseFixtureStory("*note seven¶");
  doc.endnotes[2] = model::ParseFixtureStory("*the endnote¶");
  MakeNoteReference(doc.main, 1, {.endnote = false, .id = 7});
  MakeNoteReference(doc.main, ParaStart(doc, 1) + 1, {.endnote = false, .id = 3});
  MakeNoteReference(doc.main, ParaStart(doc, 2) + 1, {.endnote = true, .id = 2});
  for (auto& [id, story] : doc.footnotes) MakeNoteReference(story, 0, {.endnote = false, .id = id});
  MakeNoteReference(doc.endnotes[2], 0, {.endnote = true, .id = 2});

  TextLayout layout({.glyphs = true});
  layout.Rebuild(doc);
  ASSERT_EQ(layout.PageCount(), 1);
  const LaidOutPage& page = layout.Pages().front();
  // The body's three references, then the endnote's mark after the body, then the footnotes'.
  EXPECT_EQ(NoteLabels(page), (std::vector<std::u16string>{u"1", u"2", u"i", u"i", u"1", u"2"}));
  ASSERT_EQ(page.lines.size(), 6u);
  EXPECT_GT(page.lines[3].y, page.lines[2].y);                          // the endnote after the body
  EXPECT_GT(page.lines[4].y, page.height - page.margin_bottom - 1000);  // the footnotes at the foot
  EXPECT_LT(page.lines[5].y + page.lines[5].height, page.height - page.margin_bottom + 1);
  // Drawing the notes leaves the lines of the text as they are.
  TextLayout plain;
  plain.Rebuild(doc);
  EXPECT_EQ(plain.Lines().size(), layout.Lines().size());
}

// Text set smaller than its paragraph's mark (9 pt runs, the mark 11 pt from the defaults, as
// libraries that format runs but not marks write them): the lines are as tall as their text,
// and only a line the mark stands on alone (an empty paragraph, the line after a line break)
// takes the mark's height. 48 such lines and an empty paragraph fill one page, as LibreOffice
// and Word set them; with the mark's height in every line the empty one went to a page of its own.
TEST(TextLayoutPagesTest, AParagraphMarkBesideTextAddsNoHeight) {
  REQUIRE_PINNED_FONTS();
  std::string notation;
  for (int i = 0; i < 47; ++i) notation += "[^sz=18:A line of the text that fills the page.]¶";
  notation += "[^sz=18:The last line↵]¶¶";
  model::Document doc = Doc(notation);
  TextLayout layout;
  layout.Rebuild(doc);
  const double small = 2500.0 / 2048 * 180;  // Carlito's single line at 9 pt
  const auto& lines = layout.Pages().front().lines;
  ASSERT_EQ(lines.size(), 50u);
  EXPECT_NEAR(lines.front().height, small, 0.01);
  EXPECT_NEAR(lines[47].height, small, 0.01);   // "The last line", its break
  EXPECT_NEAR(lines[48].height, 268.55, 0.01);  // the mark after the break alone
  EXPECT_NEAR(lines[49].height, 268.55, 0.01);  // the empty paragraph
  EXPECT_EQ(layout.PageCount(), 1);
}

// Word 2010's template as python-docx writes it: Cambria 11 pt (Caladea here), 1.15 lines and
// 10 pt after each paragraph, Letter with 1 inch margins: LibreOffice sets 26 one-line
// paragraphs on a page (Caladea's typographic line, 1.15 em); its Windows box would leave 24.
TEST(TextLayoutPagesTest, CambriaParagraphsFillAPageAsLibreOfficeSetsThem) {
  REQUIRE_FONT_FILE("/usr/share/fonts/truetype/crosextra/Caladea-Regular.ttf");
  std::string notation;
  for (int i = 0; i < 30; ++i) notation += "Line of the text that fills the page.¶";
  model::Document doc = model::ParseFixture(notation);
  auto& styles = doc.MutableDefs().styles;
  styles.default_rpr.fonts.ascii = styles.default_rpr.fonts.h_ansi = "Cambria";
  styles.default_rpr.size = 22;
  styles.default_ppr.spacing.after = 200;
  styles.default_ppr.spacing.line = 276;
  styles.default_ppr.spacing.line_rule = model::LineRule::Auto;
  TextLayout layout;
  layout.Rebuild(doc);
  EXPECT_EQ(layout.PageOf(ParaStart(doc, 25)), 1);
  EXPECT_EQ(layout.PageOf(ParaStart(doc, 26)), 2);
}

TEST(TextLayoutPagesTest, WidowControlMovesALineToJoinTheLastOne) {
  REQUIRE_PINNED_FONTS();
  // 45 lines, then four: three would fit, leaving the last alone on page 2; two move instead.
  model::Document doc = Doc(Repeat("x¶", 45) + ParagraphOfLines(4) + "¶");
  TextLayout layout;
  layout.Rebuild(doc);
  const Pos start = ParaStart(doc, 45);
  const Pos second = layout.LineAt(start).end;
  const Pos third = layout.LineAt(second).end;
  EXPECT_EQ(layout.PageOf(start), 1);
  EXPECT_EQ(layout.PageOf(second), 1);
  EXPECT_EQ(layout.PageOf(third), 2);
  EXPECT_EQ(layout.PageStart(2), third);
}

TEST(TextLayoutPagesTest, OddPageSectionSkipsAPage) {
  REQUIRE_PINNED_FONTS();
  // Section 2 must start on an odd page: page 3, after a blank page 2.
  model::Document doc = Doc("a{sect=nextpage}¶b↡b2{sect=oddpage}¶c¶");
  TextLayout layout;
  layout.Rebuild(doc);
  EXPECT_EQ(layout.PageCount(), 5);
  EXPECT_EQ(layout.PageOf(ParaStart(doc, 1)), 3);
  EXPECT_EQ(layout.PageOf(ParaStart(doc, 2)), 5);
  EXPECT_EQ(layout.PageStart(2), layout.PageStart(3));  // a blank page starts where the next does
}

TEST(TextLayoutPagesTest, PageStartsAndPageOfAgree) {
  REQUIRE_PINNED_FONTS();
  model::Document doc = Doc(Repeat(ParagraphOfLines(3) + "¶", 50));
  TextLayout layout;
  layout.Rebuild(doc);
  ASSERT_GE(layout.PageCount(), 3);
  EXPECT_EQ(layout.PageStart(1), 0);
  for (int pg = 2; pg <= layout.PageCount(); ++pg) {
    Pos s = layout.PageStart(pg);
    EXPECT_EQ(layout.PageOf(s), pg);
    EXPECT_EQ(layout.PageOf(s - 1), pg - 1);
    EXPECT_EQ(layout.LineAt(s).start, s);  // pages start at line starts
  }
  EXPECT_EQ(layout.PageOf(doc.main.Length()), layout.PageCount());
}

TEST(TextLayoutPagesTest, TableRowsStayWholeOrSplitAndHeadersRepeat) {
  REQUIRE_PINNED_FONTS();
  // 44 lines, then a table of rows of one line each: the rows continue on page 2.
  std::string rows;
  for (int i = 0; i < 10; ++i) rows += "cell " + std::to_string(i) + "¤other¤¦";
  model::Document doc = Doc(Repeat("x¶", 44) + "[T" + rows + "]after¶");
  TextLayout layout;
  layout.Rebuild(doc);
  EXPECT_EQ(layout.PageCount(), 2);
  EXPECT_EQ(layout.PageOf(ParaStart(doc, 44)), 1);  // first row
  const Pos after = doc.main.Length() - 6;
  EXPECT_EQ(layout.PageOf(after), 2);
  // Both cells of a row stand on one page.
  for (Pos p = 0; p < doc.main.Length(); ++p) {
    if (doc.main.CharAt(p) == u'o' && doc.main.Text(p, p + 5) == u"other") {
      EXPECT_EQ(layout.PageOf(p), layout.PageOf(p - 3)) << p;
    }
  }
}

// Gives the section that paragraph `n` ends the header and footer parts named ("kind=part").
void SetSection(model::Document& doc, int n, std::vector<model::HeaderFooterRef> headers,
                std::vector<model::HeaderFooterRef> footers, bool title_page = false) {
  EditPara(doc, n, [&](model::ParaProps& para) {
    auto section = std::make_shared<model::SectionProps>(para.section ? *para.section : model::SectionProps{});
    section->headers = headers;
    section->footers = footers;
    section->title_page = title_page;
    para.section = section;
  });
}

// Headers start 720 twips from the top, footers end 720 from the bottom; 6 lines of Carlito
// (1611.3 twips) reach past the 1440 margins, 2 lines (537.1) do not.
TEST(TextLayoutPagesTest, HeadersAndFootersTallerThanTheMarginsPushTheBody) {
  REQUIRE_PINNED_FONTS();
  const double six = 720 + 6 * 268.55;
  struct Case {
    const char* name;
    std::vector<model::HeaderFooterRef> headers, footers;
    bool title_page = false, even_and_odd = false;
    int paragraphs = 0;
    int pages = 0;
    double top1 = 0, top2 = 0;  // the first line's y on pages 1 and 2
    int last_on_page1 = 0;      // the last paragraph page 1 holds
  } cases[] = {
      {"a header within the margin", {{"default", "two"}}, {}, false, false, 49, 2, 1440, 1440, 47},
      {"a taller header pushes the body down", {{"default", "six"}}, {}, false, false, 45, 2, six, six, 43},
      {"a taller footer ends the body above it", {}, {{"default", "six"}}, false, false, 45, 2, 1440, 1440, 43},
      {"title page without a first header", {{"default", "six"}}, {}, true, false, 49, 2, 1440, six, 47},
      {"title page with its own header", {{"default", "two"}, {"first", "six"}}, {}, true, false, 45, 2, six, 1440, 43},
      {"even pages with their own header", {{"default", "two"}, {"even", "six"}}, {}, false, true, 49, 2, 1440, six, 47},
      {"even headers unused without the setting", {{"default", "two"}, {"even", "six"}}, {}, false, false, 49, 2, 1440, 1440, 47},
  };
  for (const auto& c : cases) {
    model::Document doc = Doc(Repeat("x¶", c.paragraphs));
    doc.headers_footers["two"] = model::ParseFixtureStory("a¶b¶");
    doc.headers_footers["six"] = model::ParseFixtureStory("a¶b¶c¶d¶e¶f¶");
    doc.MutableDefs().settings.even_and_odd_headers = c.even_and_odd;
    SetSection(doc, c.paragraphs - 1, c.headers, c.footers, c.title_page);
    TextLayout layout;
    layout.Rebuild(doc);
    ASSERT_EQ(layout.PageCount(), c.pages) << c.name;
    EXPECT_NEAR(layout.Pages()[0].lines.front().y, c.top1, 0.1) << c.name;
    EXPECT_NEAR(layout.Pages()[1].lines.front().y, c.top2, 0.1) << c.name;
    EXPECT_EQ(layout.PageOf(ParaStart(doc, c.last_on_page1)), 1) << c.name;
    EXPECT_EQ(layout.PageOf(ParaStart(doc, c.last_on_page1 + 1)), 2) << c.name;
  }

  // A section that names no header has the previous section's.
  model::Document doc = Doc("a{sect=nextpage}¶b¶");
  doc.headers_footers["six"] = model::ParseFixtureStory("a¶b¶c¶d¶e¶f¶");
  SetSection(doc, 0, {{"default", "six"}}, {});
  SetSection(doc, 1, {}, {});
  TextLayout layout;
  layout.Rebuild(doc);
  ASSERT_EQ(layout.PageCount(), 2);
  EXPECT_NEAR(layout.Pages()[1].lines.front().y, six, 0.1);
}

// `chunks` runs of `lines` one-line paragraphs, each after the first on a page of its own.
std::string PagedNotation(int chunks, int lines) {
  std::string notation;
  for (int chunk = 0; chunk < chunks; ++chunk)
    notation += (chunk ? "{pagebreak}" : "") + Repeat("a line of a few words. ¶", lines);
  return notation;
}

// The two layouts set the same lines on the same pages, and their pages start alike.
void ExpectSamePages(const TextLayout& a, const TextLayout& b, const std::string& what) {
  ASSERT_EQ(a.PageCount(), b.PageCount()) << what;
  ASSERT_EQ(a.Lines().size(), b.Lines().size()) << what;
  for (std::size_t i = 0; i < b.Lines().size(); ++i) {
    EXPECT_EQ(a.Lines()[i].source, b.Lines()[i].source) << what << ", line " << i;
    EXPECT_EQ(a.Lines()[i].page, b.Lines()[i].page) << what << ", line " << i;
  }
  for (int pg = 1; pg <= b.PageCount(); ++pg) EXPECT_EQ(a.PageStart(pg), b.PageStart(pg)) << what << ", page " << pg;
}

TEST(TextLayoutUpdateTest, AnEditMeasuresOnlyItsParagraphAndMatchesARebuild) {
  REQUIRE_PINNED_FONTS();
  model::Document doc = Doc(Repeat("some words to fill a few lines of text in this paragraph, and more. ¶", 200));
  TextLayout layout;
  layout.Rebuild(doc);
  EXPECT_EQ(layout.ParagraphsMeasured(), 200);

  // Insert a long run of words into paragraph 100.
  model::Document edited = doc;
  const Pos at = ParaStart(doc, 100) + 5;
  model::Story piece(std::u16string(300, u'w'), edited.main.AttrsAt(at));
  edited.main.Insert(at, piece);
  layout.Update(edited, {.at = at, .removed = 0, .inserted = 300});
  EXPECT_EQ(layout.ParagraphsMeasured(), 1);

  TextLayout fresh;
  fresh.Rebuild(edited);
  ExpectSamePages(layout, fresh, "updated");
}

// With a taller header on even pages, an edit that adds a page moves every later page to the
// other parity: the pages placed again meet the old ones only where the parity agrees, and the
// result is the same as a rebuild's, line by line and in height.
TEST(TextLayoutUpdateTest, EvenAndOddBodiesAlignOnlyWithTheirParity) {
  REQUIRE_PINNED_FONTS();
  model::Document doc = Doc(PagedNotation(6, 30));
  doc.headers_footers["six"] = model::ParseFixtureStory("a¶b¶c¶d¶e¶f¶");
  doc.MutableDefs().settings.even_and_odd_headers = true;
  SetSection(doc, 179, {{"even", "six"}}, {});
  model::Document edited = doc;
  const Pos at = ParaStart(doc, 40) + 2;
  edited.main.Insert(at, model::Story(std::u16string(4000, u'w'), edited.main.AttrsAt(at)));
  TextLayout updated;
  updated.Rebuild(doc);
  updated.Update(edited, {.at = at, .removed = 0, .inserted = 4000});
  TextLayout fresh;
  fresh.Rebuild(edited);
  ASSERT_EQ(updated.PageCount(), fresh.PageCount());
  EXPECT_GT(fresh.PageCount(), 6);
  for (std::size_t pg = 0; pg < fresh.Pages().size(); ++pg) {
    ASSERT_EQ(updated.Pages()[pg].lines.size(), fresh.Pages()[pg].lines.size()) << "page " << pg + 1;
    if (fresh.Pages()[pg].lines.empty()) continue;
    EXPECT_EQ(updated.Pages()[pg].lines.front().source, fresh.Pages()[pg].lines.front().source) << "page " << pg + 1;
    EXPECT_NEAR(updated.Pages()[pg].lines.front().y, fresh.Pages()[pg].lines.front().y, 0.01) << "page " << pg + 1;
  }
}

// Pages after a page break start alike before and after an edit above it: placing stops there.
TEST(TextLayoutUpdateTest, PlacingStopsWhereThePagesLineUpAgain) {
  REQUIRE_PINNED_FONTS();
  model::Document doc = Doc(PagedNotation(6, 30));
  TextLayout layout({.glyphs = true});
  layout.Rebuild(doc);
  ASSERT_EQ(layout.PageCount(), 6);
  EXPECT_EQ(layout.PagesPlaced(), 6);

  struct Case {
    const char* name;
    int para;        // paragraph edited
    Pos removed;     // characters removed at its start + 2
    int inserted;    // characters inserted there
  } cases[] = {
      {"longer paragraph on page 3", 75, 0, 400},
      {"shorter paragraph on page 2", 40, 10, 0},
      {"paragraph on the last page", 170, 0, 50},
  };
  for (const auto& c : cases) {
    model::Document edited = doc;
    const Pos at = ParaStart(doc, c.para) + 2;
    edited.main.Erase(at, at + c.removed);
    if (c.inserted) edited.main.Insert(at, model::Story(std::u16string(static_cast<std::size_t>(c.inserted), u'w'), edited.main.AttrsAt(at)));
    TextLayout updated({.glyphs = true});
    updated.Rebuild(doc);
    updated.Update(edited, {.at = at, .removed = c.removed, .inserted = c.inserted});
    EXPECT_LE(updated.PagesPlaced(), 2) << c.name;

    TextLayout fresh({.glyphs = true});
    fresh.Rebuild(edited);
    ExpectSamePages(updated, fresh, c.name);
    // Glyphs of the pages taken over point at the moved text.
    const auto& last = updated.Pages().back().lines.front().runs.front();
    EXPECT_EQ(last.source, fresh.Pages().back().lines.front().runs.front().source) << c.name;
    EXPECT_EQ(updated.Pages().back().number, fresh.PageCount()) << c.name;
  }
}

// Without the lines kept (the host's layout), the pages let their lines go and the paragraphs
// are measured a stretch at a time, across more paragraphs than one stretch holds: the lines,
// pages and page starts are a kept layout's. An edit then measures only what the pages placed
// again hold, with the same result as a rebuild.
TEST(TextLayoutUpdateTest, WithoutLinesKeptThePagesAndAnEditsUpdateAreTheSame) {
  REQUIRE_PINNED_FONTS();
  model::Document doc = Doc(PagedNotation(40, 80));
  TextLayout lean({.keep_lines = false});
  lean.Rebuild(doc);
  TextLayout kept;
  kept.Rebuild(doc);
  ExpectSamePages(lean, kept, "rebuilt");
  for (const auto& pg : lean.Pages()) EXPECT_TRUE(pg.lines.empty()) << "page " << pg.number;

  model::Document edited = doc;
  const Pos at = ParaStart(doc, 1000) + 2;
  edited.main.Insert(at, model::Story(std::u16string(400, u'w'), edited.main.AttrsAt(at)));
  lean.Update(edited, {.at = at, .removed = 0, .inserted = 400});
  EXPECT_LE(lean.PagesPlaced(), 2);
  EXPECT_LT(lean.ParagraphsMeasured(), 200);
  TextLayout fresh;
  fresh.Rebuild(edited);
  ExpectSamePages(lean, fresh, "updated");
}

TEST(TextLayoutLinesTest, InlinePicturesWrapAndKeepTheirHeightUnderLineSpacing) {
  REQUIRE_PINNED_FONTS();
  // Two pictures of 5 x 2 inches side by side do not fit in 6.5 inches: one line each. Their
  // lines are as tall as the picture and the font's descent; 1.5 line spacing scales text only.
  model::Document doc = Doc("{style=Wide}ab¶after¶");
  auto& defs = doc.MutableDefs();
  defs.styles.styles["Wide"].ppr.spacing.line = 360;
  defs.styles.styles["Wide"].ppr.spacing.line_rule = model::LineRule::Auto;
  doc.main.MapAttrs(0, 2, [](const model::AttrPtr& a) {
    auto out = std::make_shared<model::Attributes>(*a);
    auto pic = std::make_shared<model::ObjectData>();
    pic->width_emu = 5 * 914400;
    pic->height_emu = 2 * 914400;
    pic->xml = "<w:drawing><wp:inline/></w:drawing>";
    out->object = pic;
    return model::AttrPtr(out);
  });
  model::Story objects(std::u16string(2, model::kObjectChar), doc.main.AttrsAt(0));
  doc.main.Erase(0, 2);
  doc.main.Insert(0, objects);
  TextLayout layout({.glyphs = true});
  layout.Rebuild(doc);
  EXPECT_EQ(layout.LineAt(0), (model::Span{0, 1}));
  EXPECT_EQ(layout.LineAt(1), (model::Span{1, 3}));
  const auto& lines = layout.Pages().front().lines;
  ASSERT_GE(lines.size(), 3u);
  const double descent = 550.0 / 2048 * 220;  // Carlito's descent at 11 pt
  EXPECT_NEAR(lines[0].height, 2880 + descent, 0.5);
  EXPECT_NEAR(lines[2].height, 268.55, 0.01);  // the next paragraph: single spacing
}

// Multiple line spacing below single shrinks the lines: 0.8 of Carlito's 268.55 twips, so 60
// lines fit on a page that holds 48 single ones.
TEST(TextLayoutPagesTest, LineSpacingBelowSingleShrinksTheLines) {
  REQUIRE_PINNED_FONTS();
  model::Document doc = Doc(Repeat("{style=Tight}x¶", 61));
  auto& tight = doc.MutableDefs().styles.styles["Tight"];
  tight.ppr.spacing.line = 192;
  tight.ppr.spacing.line_rule = model::LineRule::Auto;
  TextLayout layout;
  layout.Rebuild(doc);
  ASSERT_FALSE(layout.Pages().front().lines.empty());
  EXPECT_NEAR(layout.Pages().front().lines.front().height, 268.55 * 0.8, 0.01);
  EXPECT_EQ(layout.PageCount(), 2);
  EXPECT_EQ(layout.PageOf(ParaStart(doc, 59)), 1);
  EXPECT_EQ(layout.PageOf(ParaStart(doc, 60)), 2);
}

// A paragraph of the corpus in Arabic (complex-script font 15 pt, Latin text in Times New
// Roman 11 pt) in a column of 9639 twips, with the line ends LibreOffice gives it. The spaces,
// digits and punctuation between Arabic words are set in the complex-script font and size, as
// the words are; measured in the Latin font, the first line would take one more word.
TEST(TextLayoutLinesTest, SpacesBetweenRightToLeftWordsTakeTheComplexScriptFont) {
  REQUIRE_PINNED_FONTS();
  if (!std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
    GTEST_SKIP() << "DejaVu Sans is not installed (fonts-dejavu-core)";
  model::Document doc = Doc(
      "كما\u00A0جاء في تقرير الدورة الثانية للاجتماع التحضيري للمؤتمر، استُنتج "
      "أن دراسات قطاع الاتصالات الراديوية تشير إلى إمكانية التشارك في نطاق الترددات "
      "MHz\u00A01\u00A0164\x1e" "960 بين الشبكات في الخدمة المتنقلة للطيران (R) "
      "(AM(R)S) والأنظمة الوطنية من غير أنظمة منظمة الطيران المدني الدولي (ICAO) "
      "في خدمة الملاحة الراديوية للطيران (ARNS)، وذلك عند توفر تخالف ترددي و/أو "
      "مسافة فصل. وفي هذا الصدد، ينبغي أن تعمل الإدارات، التي تخطط لاستعمال أنظمة "
      "AM(R)S في نطاق الترددات MHz\u00A01\u00A0164\x1e" "960 وضمن خط البصر الراديوي "
      "مع أنظمة\u00A0ARNS من غير أنظمة\u00A0ICAO العاملة في بعض البلدان الواردة "
      "في الرقم\u00A0312.5 من لوائح الراديو، على التنسيق مع إدارات هذه\u00A0الأنظمة.¶");
  auto& rpr = doc.MutableDefs().styles.default_rpr;
  rpr.fonts.ascii = rpr.fonts.h_ansi = "Times New Roman";
  rpr.fonts.cs = "DejaVu Sans";
  rpr.size_cs = 30;
  EditPara(doc, 0, [](model::ParaProps& para) {
    auto section = std::make_shared<model::SectionProps>();
    section->page_width = 11907;
    section->margin_left = section->margin_right = 1134;
    para.section = section;
  });
  TextLayout layout;
  layout.Rebuild(doc);
  std::vector<std::u16string> last;
  for (const auto& l : LinesOf(layout, doc, 0)) last.push_back(LastWord(l));
  const std::vector<std::u16string> expected = {u"أن", u"نطاق", u"(AM(R)S)", u"في", u"و/أو",
                                                u"لاستعمال", u"مع", u"في", u"هذه\u00A0الأنظمة."};
  EXPECT_EQ(last, expected);
}

TEST(TextLayoutLinesTest, AnchoredObjectsTakeRoomOnlyWhereTextCannotStandBesideThem) {
  REQUIRE_PINNED_FONTS();
  // A 6 x 3 inch drawing anchored before "text": wrapped top and bottom it takes its height and
  // distances (144 twips above and below) in its line; in front of the text it takes none.
  const double descent = 550.0 / 2048 * 220;  // Carlito's descent at 11 pt
  struct Case {
    const char* wrap;
    double first_line;
  } cases[] = {{"<wp:wrapTopAndBottom/>", 4320 + 288 + descent}, {"<wp:wrapNone/>", 268.55}};
  for (const auto& c : cases) {
    model::Document doc = Doc("xtext¶after¶");
    doc.main.MapAttrs(0, 1, [&](const model::AttrPtr& a) {
      auto out = std::make_shared<model::Attributes>(*a);
      auto obj = std::make_shared<model::ObjectData>(test_ooxml::ObjectFromXml(
          std::string("<w:drawing xmlns:w=\"w\" xmlns:wp=\"wp\"><wp:anchor distT=\"91440\" distB=\"91440\">"
                             "<wp:positionH relativeFrom=\"column\"><wp:align>left</wp:align></wp:positionH>"
                             "<wp:extent cx=\"5486400\" cy=\"2743200\"/>") +
              c.wrap + "</wp:anchor></w:drawing>",
          6 * 914400, 3 * 914400));
      out->object = obj;
      return model::AttrPtr(out);
    });
    model::Story object(std::u16string(1, model::kObjectChar), doc.main.AttrsAt(0));
    doc.main.Erase(0, 1);
    doc.main.Insert(0, object);
    TextLayout layout;
    layout.Rebuild(doc);
    const auto& lines = layout.Pages().front().lines;
    ASSERT_EQ(lines.size(), 2u) << c.wrap;
    EXPECT_EQ(lines[0].source, (model::Span{0, 6})) << c.wrap;  // the object has no width in the line
    EXPECT_NEAR(lines[0].height, c.first_line, 0.5) << c.wrap;
    EXPECT_NEAR(lines[1].y, lines[0].y + lines[0].height, 0.01) << c.wrap;
  }
}

// Makes the character at `at` an object of `cx` x `cy` EMU described by `xml`.
void SetObject(model::Document& doc, Pos at, const std::string& xml, long cx, long cy) {
  doc.main.MapAttrs(at, at + 1, [&](const model::AttrPtr& a) {
    auto out = std::make_shared<model::Attributes>(*a);
    out->object = std::make_shared<model::ObjectData>(test_ooxml::ObjectFromXml(xml, cx, cy));
    return model::AttrPtr(out);
  });
  model::Story object(std::u16string(1, model::kObjectChar), doc.main.AttrsAt(at));
  doc.main.Erase(at, at + 1);
  doc.main.Insert(at, object);
}

TEST(TextLayoutLinesTest, ObjectsPositionedOnThePageMoveWhatCannotStandBesideThem) {
  REQUIRE_PINNED_FONTS();
  // A 6 x 4 inch inline picture fills the top of the page (its line: 1440 to about 7336); the
  // next paragraph anchors a 3 inch wide object at the right edge, placed from the page's top.
  // Square wrap leaves text room beside it, but not the picture: the picture moves below it when
  // it then still leaves room for the anchor paragraph, else the paragraph (and its object) goes
  // to the next page. Top-and-bottom wrap sends the lines of text it meets below it.
  const double inch = 1440;
  struct Case {
    const char* name;
    const char* wrap;
    double top, height;  // inches from the page's top
    double picture_y;    // where the picture ends up
    int anchor_page;
  } cases[] = {
      {"square, moving the picture down fits", "<wp:wrapSquare wrapText=\"bothSides\"/>", 2, 2, 4 * inch, 1},
      {"square, moving the picture down does not fit", "<wp:wrapSquare wrapText=\"bothSides\"/>", 1, 6, inch, 2},
      {"in front of the text", "<wp:wrapNone/>", 1, 6, inch, 1},
      {"top and bottom, below the picture", "<wp:wrapTopAndBottom/>", 6, 1, inch, 1},
  };
  for (const auto& c : cases) {
    model::Document doc = Doc("p¶o" + Repeat("word ", 300) + "¶");
    SetObject(doc, 0, "<w:drawing xmlns:w=\"w\" xmlns:wp=\"wp\"><wp:inline/></w:drawing>", 6 * 914400, 4 * 914400);
    const auto emu = [](double inches) { return std::to_string(static_cast<long>(inches * 914400)); };
    SetObject(doc, 2,
              "<w:drawing xmlns:w=\"w\" xmlns:wp=\"wp\"><wp:anchor distT=\"0\" distB=\"0\" distL=\"114300\" distR=\"0\">"
              "<wp:positionH relativeFrom=\"margin\"><wp:align>right</wp:align></wp:positionH>"
              "<wp:positionV relativeFrom=\"page\"><wp:posOffset>" + emu(c.top) + "</wp:posOffset></wp:positionV>"
              "<wp:extent cx=\"" + emu(3) + "\" cy=\"" + emu(c.height) + "\"/>" + c.wrap + "</wp:anchor></w:drawing>",
              3 * 914400, static_cast<long>(c.height * 914400));
    TextLayout layout;
    layout.Rebuild(doc);
    EXPECT_EQ(layout.PageOf(2), c.anchor_page) << c.name;
    const auto& first = layout.Pages().front().lines.front();
    EXPECT_EQ(first.source, (model::Span{0, 2})) << c.name;
    EXPECT_NEAR(first.y, c.picture_y, 0.01) << c.name;
    // No line of text on the anchor's page overlaps a top-and-bottom object.
    if (std::string(c.wrap).find("TopAndBottom") == std::string::npos) continue;
    bool below = false;
    for (const auto& ln : layout.Pages()[static_cast<std::size_t>(c.anchor_page - 1)].lines) {
      EXPECT_TRUE(ln.y + ln.height <= c.top * inch + 0.01 || ln.y >= (c.top + c.height) * inch - 0.01) << ln.y;
      below = below || std::abs(ln.y - (c.top + c.height) * inch) < 0.01;
    }
    EXPECT_TRUE(below) << "the text continues right below the object";
  }
}

TEST(TextLayoutLinesTest, LinesBesideAnObjectTakeTheStretchesItsWrapLeaves) {
  REQUIRE_PINNED_FONTS();
  // A 2 x 1.5 inch object anchored at the start of a long paragraph (Letter, 1 inch margins: the
  // column is [1440, 10800)). The rows of text it meets stand beside it, on the sides its wrap
  // allows, one line in each stretch; the rows below take the whole column.
  const double inch = 1440;
  struct Case {
    const char* name;
    std::string position, wrap;
    double left, top;  // the object's, on the page
    int per_row;       // lines in a row beside it
  } cases[] = {
      {"centred in the column, both sides",
       "<wp:positionH relativeFrom=\"column\"><wp:align>center</wp:align></wp:positionH>"
       "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>0</wp:posOffset></wp:positionV>",
       "<wp:wrapSquare wrapText=\"bothSides\"/>", 4680, 1440, 2},
      {"centred, text on its left only",
       "<wp:positionH relativeFrom=\"column\"><wp:align>center</wp:align></wp:positionH>"
       "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>0</wp:posOffset></wp:positionV>",
       "<wp:wrapSquare wrapText=\"left\"/>", 4680, 1440, 1},
      {"at the right margin, from the page's top (tight)",
       "<wp:positionH relativeFrom=\"margin\"><wp:align>right</wp:align></wp:positionH>"
       "<wp:positionV relativeFrom=\"page\"><wp:posOffset>2743200</wp:posOffset></wp:positionV>",
       "<wp:wrapTight wrapText=\"bothSides\"/>", 10800 - 2 * inch, 3 * inch, 1},
  };
  for (const auto& c : cases) {
    model::Document doc = Doc("o" + Repeat("word ", 400) + "¶");
    SetObject(doc, 0,
              "<w:drawing xmlns:w=\"w\" xmlns:wp=\"wp\"><wp:anchor distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">" +
                  c.position + "<wp:extent cx=\"1828800\" cy=\"1371600\"/>" + c.wrap + "</wp:anchor></w:drawing>",
              1828800, 1371600);
    TextLayout layout;
    layout.Rebuild(doc);
    const double right = c.left + 2 * inch, bottom = c.top + 1.5 * inch;
    const auto& lines = layout.Pages().front().lines;
    std::map<double, int> per_row;
    int beside = 0, below = 0;
    for (const auto& ln : lines) {
      if (ln.y < bottom && ln.y + ln.height > c.top) {
        ++beside;
        ++per_row[ln.y];
        EXPECT_TRUE(ln.x + ln.width <= c.left + 0.5 || ln.x >= right - 0.5) << c.name << " at " << ln.y;
      } else if (ln.y >= bottom && &ln != &lines.back()) {
        ++below;
        EXPECT_NEAR(ln.width, 6.5 * inch, 0.5) << c.name << " at " << ln.y;
      }
    }
    EXPECT_GE(beside, 4) << c.name;
    EXPECT_GE(below, 4) << c.name;
    for (const auto& [y, n] : per_row) EXPECT_EQ(n, c.per_row) << c.name << " at " << y;
    // The text reads on: no line is lost or doubled.
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].source.start, lines[i - 1].source.end) << c.name;
  }
}

// Gives the rows of the document's table one table of columns `grid` with the w:tblPr `tbl_pr`.
void SetTable(model::Document& doc, const std::vector<model::Twips>& grid, const std::string& tbl_pr) {
  std::shared_ptr<model::TableProps> table;
  doc.main.MapAttrs(0, doc.main.Length(), [&](const model::AttrPtr& a) {
    if (!a->mark || !a->mark->row) return a;
    if (!table) {
      table = std::make_shared<model::TableProps>(*a->mark->row->table);
      table->grid = grid;
      table->position = test_ooxml::TableFromXml(tbl_pr).position;
    }
    auto row = std::make_shared<model::RowProps>(*a->mark->row);
    row->table = table;
    auto mark = std::make_shared<model::MarkProps>(*a->mark);
    mark->row = row;
    auto out = std::make_shared<model::Attributes>(*a);
    out->mark = mark;
    return model::AttrPtr(out);
  });
}

TEST(TextLayoutPagesTest, FloatingTablesStandAtTheirPlaceAndTheTextFlowsAroundThem) {
  REQUIRE_PINNED_FONTS();
  // A table of three one-line rows (805.65 twips) after "before" (1440 to 1708.55), then two
  // empty paragraphs and "after". Floating 35 twips below the paragraph after it, 828 twips
  // from the margin and 8400 wide, it leaves 648 twips on its left (180 from the text): too
  // narrow for text, which goes below it, but room for a paragraph mark, so the empty paragraphs
  // stand beside it; indented by 720 they do not fit there, all but the first line of the
  // paragraph it is placed from, which stands at that paragraph's top.
  const double line = 268.5546875, top = 1440 + line, table_h = 3 * line;  // Carlito 11 pt, unrounded
  const std::string narrow = R"(w:leftFromText="180" w:rightFromText="180" w:horzAnchor="margin" w:tblpX="828")";
  struct Case {
    const char* name;
    std::string tblpr;
    model::Twips column;
    bool indented;
    double empty1, empty2, after, table_x, table_y;
  } cases[] = {
      {"in the flow", "", 4200, false, top + table_h, top + table_h + line, top + table_h + 2 * line, 1440 + 108, top},
      {"below the text, narrow sides", "<w:tblpPr " + narrow + R"( w:vertAnchor="text" w:tblpY="35"/>)", 4200, false,
       top, top + line, top + 35 + table_h, 2376, top + 35},
      {"indented marks do not fit beside it", "<w:tblpPr " + narrow + R"( w:vertAnchor="text" w:tblpY="35"/>)", 4200,
       true, top, top + 35 + table_h, top + 35 + table_h + line, 2376, top + 35},
      {"on the page, away from the text", "<w:tblpPr " + narrow + R"( w:vertAnchor="page" w:tblpY="7200"/>)", 4200,
       false, top, top + line, top + 2 * line, 2376, 7200},
      {"a side wide enough for text",
       R"(<w:tblpPr w:leftFromText="180" w:vertAnchor="text" w:horzAnchor="margin" w:tblpX="3000"/>)", 2000, false, top,
       top + line, top + 2 * line, 1440 + 3000 + 108, top},
  };
  for (const auto& c : cases) {
    model::Document doc = Doc("before¶[Ta¤b¤¦c¤d¤¦e¤f¤¦]¶¶after¶");
    SetTable(doc, {c.column, c.column}, c.tblpr.empty() ? "" : "<w:tblPr>" + c.tblpr + "</w:tblPr>");
    const std::u16string text = doc.main.Text(0, doc.main.Length());
    const Pos after = static_cast<Pos>(text.find(u"after"));
    if (c.indented)
      for (int n : {10, 11}) EditPara(doc, n, [](model::ParaProps& para) { para.ind.left = 720; });
    TextLayout layout;
    layout.Rebuild(doc);
    ASSERT_EQ(layout.Pages().size(), 1u) << c.name;
    auto line_at = [&](Pos p) -> const LaidOutLine* {
      for (const auto& ln : layout.Pages().front().lines)
        if (ln.source.start == p) return &ln;
      return nullptr;
    };
    const LaidOutLine* cell = line_at(static_cast<Pos>(text.find(u"a")));
    ASSERT_TRUE(line_at(after - 2) && line_at(after - 1) && line_at(after) && cell) << c.name;
    EXPECT_NEAR(line_at(after - 2)->y, c.empty1, 0.01) << c.name;
    EXPECT_NEAR(line_at(after - 1)->y, c.empty2, 0.01) << c.name;
    EXPECT_NEAR(line_at(after)->y, c.after, 0.01) << c.name;
    EXPECT_NEAR(cell->y, c.table_y, 0.01) << c.name;
    EXPECT_NEAR(cell->x, c.table_x, 0.01) << c.name;
  }
}

TEST(TextLayoutGlyphsTest, RunsCarryFontFileSizeAndSourcePositions) {
  REQUIRE_PINNED_FONTS();
  model::Document doc = Doc("plain [*bold] [+Ann:added]¶");
  TextLayout layout({.glyphs = true});
  layout.Rebuild(doc);
  ASSERT_EQ(layout.Pages().size(), 1u);
  const auto& lines = layout.Pages()[0].lines;
  ASSERT_EQ(lines.size(), 1u);
  bool saw_bold = false, saw_insert = false;
  double last_x = -1;
  for (const auto& run : lines[0].runs) {
    EXPECT_GE(run.x, last_x);
    last_x = run.x;
    EXPECT_DOUBLE_EQ(run.size_pt, 11);
    for (const auto& g : run.glyphs) {
      EXPECT_GE(g.source, run.source.start);
      EXPECT_LT(g.source, run.source.end);
    }
    if (run.text == u"bold") {
      saw_bold = true;
      EXPECT_EQ(run.font_file, "/usr/share/fonts/truetype/crosextra/Carlito-Bold.ttf");
      EXPECT_EQ(run.source, (model::Span{6, 10}));
    }
    if (run.text == u"added") saw_insert = run.inserted;
  }
  EXPECT_TRUE(saw_bold);
  EXPECT_TRUE(saw_insert);
  EXPECT_NEAR(lines[0].x, 1440, 0.01);
  EXPECT_NEAR(lines[0].height, 268.55, 0.01);
}

}  // namespace
}  // namespace engine::layout

namespace engine::layout {
namespace {

// A word of 20,000 letters (about four pages of them): cut at every line's end, over as many
// pages as it takes, the paragraph after it on the last of them. The layout once kept the cut
// up for the first piece of the word only and set the rest on one line of page 1.
TEST(TextLayoutLinesTest, AWordLongerThanManyLinesGoesOnOverPages) {
  REQUIRE_PINNED_FONTS();
  std::string word;
  for (int i = 0; i < 20000; ++i) word += static_cast<char>('a' + (i * 7) % 26);
  model::Document doc = test_support::CalibriFixture(word + "¶after¶");
  TextLayout layout;
  layout.Rebuild(doc);
  std::size_t longest = 0;
  for (Pos p = 0; p < 20000;) {
    const model::Span line = layout.LineAt(p);
    ASSERT_GT(line.end, p);
    longest = std::max(longest, static_cast<std::size_t>(line.end - line.start));
    p = line.end;
  }
  EXPECT_LE(longest, 120u) << "a line holds more than the column's width";
  EXPECT_GE(layout.PageOf(doc.main.Length() - 2), 4);
}

}  // namespace
}  // namespace engine::layout
