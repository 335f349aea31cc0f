/*
 * Draws small fixture documents to PDF and checks the outcome from outside: text, fonts and page
 * sizes through the poppler helpers, and marks, borders, highlights and pictures by counting
 * coloured pixels. A typical test parses a fixture, edits attributes that its notation leaves
 * unset, passes the document to Draw and rasterises page 1. The laid-out pages kept by Draw tell
 * the pixel checks where to look, with Px turning layout twips into pixels at kDpi. Positions are
 * thus judged against the layout, not against fixed coordinates.
 */
#include "engine/render/pdf_writer.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/layout/fonts.h"
#include "engine/layout/text_layout.h"
#include "engine/model/testing/fixture.h"
#include "support/model_from_xml.h"
#include "engine/render/pdf_tools.h"

namespace {

using namespace render_test;
namespace model = engine::model;
namespace layout = engine::layout;
namespace render = engine::render;

constexpr int kDpi = 144;  // one pixel is 10 twips
// Truncates, so a position can land a pixel short: 1685 twips is pixel 168. The checks below widen
// or narrow their ranges by a few pixels for this reason.
int Px(double twips) { return static_cast<int>(twips / 10.0); }

// FindRun hands out pointers into `pages`, so a Drawn must outlive the runs and lines found in it.
struct Drawn {
  model::Document doc;
  std::vector<layout::LaidOutPage> pages;
  std::string pdf;
};

// Lays out, then writes. The pages are copied out of the layout object, which ends with this
// function. A write error is recorded with ADD_FAILURE because FAIL() returns void and cannot be
// used in a function that returns a value; the test carries on with the Drawn it gets.
Drawn Draw(model::Document doc, const std::string& name, const render::RevisionMarks& marks = {}) {
  layout::TextLayout lay({.glyphs = true});
  lay.Rebuild(doc);
  Drawn d{std::move(doc), lay.Pages(), TestDir(name) + "/out.pdf"};
  if (auto e = render::WritePdf(d.doc, d.pages, marks, d.pdf)) ADD_FAILURE() << e->ToString();
  return d;
}

Drawn Draw(const std::string& fixture, const std::string& name, const render::RevisionMarks& marks = {}) {
  return Draw(model::ParseFixture(fixture), name, marks);
}

// The first run on page 1 whose text is `text`.
const layout::GlyphRun* FindRun(const Drawn& d, const std::u16string& text, const layout::LaidOutLine** line = nullptr) {
  // The match is on a run's whole text, so a word that shares its run with other text is not
  // found. With repeated words the first in line order wins.
  for (const auto& l : d.pages.at(0).lines)
    for (const auto& r : l.runs)
      if (r.text == text) {
        if (line) *line = &l;
        return &r;
      }
  return nullptr;
}

// Pixels of a colour inside a run's box (from a little above the ascent to below the underline).
template <class Pred>
int InRun(const Raster& img, const layout::GlyphRun& r, Pred pred) {
  // Points to twips. A 12 pt run with its baseline at 1680 is searched from pixel row 144 up to,
  // but not including, row 176.
  double size = r.size_pt * 20;
  return img.Count(Px(r.x), Px(r.baseline - size), Px(r.x + r.width) + 1, Px(r.baseline + size * 0.3) + 1, pred);
}

// -- text, fonts, pages ------------------------------------------------------------------------

TEST(PdfText, EveryPageReadsBackAsLaidOut) {
  // The two page break signs split the text into three pages. The text mixes faces, revisions,
  // ligature candidates, non-ASCII letters and a tab, each of which could read back differently
  // from how it was laid out.
  Drawn d = Draw(
      "[*Bold title] and [/italic] words, [^font=Caladea:a serif run], "
      "an [+Ann@2024-01-02:insertion] and a [-Ben@2024-01-03:deletion].¶"
      "Ligature candidates: office, affine, fluffy; punctuation — “quotes” and ünïcödé.¶↡"
      "Second page.¶↡Third page with a →tab.¶",
      "text");
  ASSERT_EQ(d.pages.size(), 3u);
  EXPECT_EQ(PdfPageTexts(d.pdf), LayoutPageTexts(d.pages));
}

// The font files a test names by family; the message naming those that are missing, or "".
std::string MissingFonts(const std::vector<std::string>& files) {
  std::string missing;
  for (const auto& f : files)
    if (!std::filesystem::exists(f)) missing += (missing.empty() ? "" : ", ") + f;
  // An empty string means that nothing is missing; callers use that to choose between running and
  // skipping.
  return missing.empty() ? "" : "font files are not installed: " + missing;
}

TEST(PdfText, FontsAreEmbeddedAndSubset) {
  // Four faces, so four fonts in the PDF (fonts-crosextra-carlito, fonts-crosextra-caladea).
  std::string missing = MissingFonts({"/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf",
                                      "/usr/share/fonts/truetype/crosextra/Carlito-Bold.ttf",
                                      "/usr/share/fonts/truetype/crosextra/Carlito-Italic.ttf",
                                      "/usr/share/fonts/truetype/crosextra/Caladea-Regular.ttf"});
  // A machine without these fonts would substitute others and change the count, so the test is
  // skipped there instead of failing.
  if (!missing.empty()) GTEST_SKIP() << missing;
  Drawn d = Draw("Plain, [*bold], [/italic] and [^font=Caladea:serif] text.¶", "fonts");
  std::vector<PdfFont> fonts = PdfFonts(d.pdf);
  ASSERT_EQ(fonts.size(), 4u);
  for (const PdfFont& f : fonts) {
    EXPECT_TRUE(f.embedded) << f.name;
    EXPECT_TRUE(f.subset) << f.name;
    EXPECT_TRUE(f.unicode) << f.name << " has no ToUnicode map";
  }
}

// The run asks for the family DocSans while the embedded bytes are DejaVu Sans. Finding the
// latter's name in the PDF shows that the bytes were used and not a font looked up by family.
TEST(PdfText, AFontTheDocumentEmbedsIsDrawnFromItsBytes) {
  const std::string file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::string missing = MissingFonts({file});
  if (!missing.empty()) GTEST_SKIP() << missing;
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  model::Document doc = model::ParseFixture("[^font=DocSans:Embedded] and the body font.¶");
  // The shared string keeps the font bytes alive for as long as something refers to them,
  // independent of the local copy.
  doc.MutableDefs().embedded_fonts = {{"DocSans", false, false, std::make_shared<const std::string>(bytes)}};
  Drawn d = Draw(std::move(doc), "embedded");
  const layout::GlyphRun* run = FindRun(d, u"Embedded");
  ASSERT_NE(run, nullptr);
  // The layout has to attach the bytes to the run first; without them the writer would have only a
  // font file to go by.
  ASSERT_TRUE(run->font_data);
  bool found = false;
  // A substring search, because a subset font's name carries a prefix before the real one.
  for (const PdfFont& f : PdfFonts(d.pdf)) found = found || f.name.find("DejaVuSans") != std::string::npos;
  EXPECT_TRUE(found) << "no DejaVu Sans among the PDF's fonts";
  EXPECT_EQ(PdfPageTexts(d.pdf), LayoutPageTexts(d.pages));
}

// The document is a bare "Letter" paragraph, and TextLayout is bypassed. The two sizes can
// therefore only come from the pages handed to the writer.
TEST(PdfPages, EachPageHasTheSizeItWasLaidOutWith) {
  // Pages built by hand: a Letter portrait page and an A4 landscape one.
  layout::FontCache cache;
  layout::Face& face = cache.Get("Carlito", false, false);
  auto page = [&](double w, double h, const std::u16string& text) {
    layout::LaidOutPage p;
    p.width = w;
    p.height = h;
    layout::LaidOutLine line;
    // Margins of 1440 twips on both sides leave w - 2880 for the line.
    line.x = 1440, line.y = 1440, line.width = w - 2880, line.height = 300, line.baseline = 1680;
    line.source = {0, static_cast<model::Pos>(text.size())};
    layout::GlyphRun run;
    run.font_file = face.file();
    run.face_index = face.index();
    run.size_pt = 12;
    run.x = 1440, run.baseline = 1680;
    run.text = text;
    double x = run.x;
    // The pen starts at the run's left edge. Each glyph takes the x reached so far and then moves
    // it on by its advance, so the run's width is simply the distance walked.
    for (const auto& g : face.Shape(text).glyphs) {
      double adv = g.advance * face.Scale(24);
      run.glyphs.push_back({g.id, x, adv, g.cluster});
      x += adv;
    }
    run.width = x - run.x;
    line.runs.push_back(run);
    p.lines.push_back(line);
    return p;
  };
  std::vector<layout::LaidOutPage> pages = {page(12240, 15840, u"Letter"), page(16838, 11906, u"Landscape")};
  pages[1].number = 2;
  model::Document doc = model::ParseFixture("Letter¶");
  std::string pdf = TestDir("sizes") + "/out.pdf";
  if (auto e = render::WritePdf(doc, pages, {}, pdf)) FAIL() << e->ToString();
  std::vector<PageSize> sizes = PdfPageSizes(pdf);
  ASSERT_EQ(sizes.size(), 2u);
  // Twips over 20: 12240 by 15840 is 612 by 792 points, and 16838 by 11906 is 841.9 by 595.3.
  EXPECT_NEAR(sizes[0].width_pt, 612, 0.5);
  EXPECT_NEAR(sizes[0].height_pt, 792, 0.5);
  EXPECT_NEAR(sizes[1].width_pt, 841.9, 0.5);
  EXPECT_NEAR(sizes[1].height_pt, 595.3, 0.5);
  EXPECT_EQ(PdfPageTexts(pdf), (std::vector<std::string>{"Letter", "Landscape"}));
}

// Here the paper is set in the document and has to travel through the layout to the PDF, unlike
// the hand-built pages above.
TEST(PdfPages, ASectionsPaperIsThePdfsPaper) {
  model::Document doc = model::ParseFixture("A4 text.¶");
  // The final mark carries the last section's properties.
  model::Pos last = doc.main.Length() - 1;
  // Properties hang on shared pointers, so each level is copied, changed and linked again from the
  // section outwards. Changing them in place could reach other holders of the same object. The
  // callback reads a->mark unchecked, which holds because the range covers just the final mark.
  doc.main.MapAttrs(last, last + 1, [](const model::AttrPtr& a) {
    auto copy = std::make_shared<model::Attributes>(*a);
    auto mark = std::make_shared<model::MarkProps>(*a->mark);
    auto para = std::make_shared<model::ParaProps>(mark->para ? *mark->para : model::ParaProps{});
    auto sect = std::make_shared<model::SectionProps>();
    sect->page_width = 11906;
    sect->page_height = 16838;
    para->section = sect;
    mark->para = para;
    copy->mark = mark;
    return copy;
  });
  Drawn d = Draw(std::move(doc), "a4");
  std::vector<PageSize> sizes = PdfPageSizes(d.pdf);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_NEAR(sizes[0].width_pt, 595.3, 0.5);
  EXPECT_NEAR(sizes[0].height_pt, 841.9, 0.5);
}

// The page list is empty, so the path is the only thing that can go wrong. The error has to quote
// it in full, and no file may appear there.
TEST(PdfWrite, AnUnwritablePathIsAnErrorNamingIt) {
  model::Document doc = model::ParseFixture("x¶");
  std::string path = TestDir("unwritable") + "/no/such/dir/out.pdf";
  auto e = render::WritePdf(doc, {}, {}, path);
  ASSERT_TRUE(e) << "wrote into a missing folder";
  EXPECT_NE(e->ToString().find(path), std::string::npos) << e->ToString();
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(PdfWrite, AnExistingFileIsKeptWhenAskedAndReplacedOtherwise) {
  model::Document doc = model::ParseFixture("x¶");
  std::string path = TestDir("keep") + "/out.pdf";
  std::ofstream(path) << "not a pdf";
  // The refusal is tried first, while the text file is still there; the later call with default
  // options then replaces that same file.
  auto kept = render::WritePdf(doc, {}, {}, path, {.replace_existing = false});
  ASSERT_TRUE(kept) << "wrote over an existing file";
  EXPECT_EQ(kept->ToString(), path + ": file exists; not replaced");
  // "not a pdf" is nine bytes, so an unchanged size shows that the file was not truncated before
  // the refusal.
  EXPECT_EQ(std::filesystem::file_size(path), 9u);
  ASSERT_EQ(render::WritePdf(doc, {}, {}, path), std::nullopt);
  // An empty page list still yields a PDF of one page.
  EXPECT_EQ(PdfPageSizes(path).size(), 1u);
}

// -- revision marks ----------------------------------------------------------------------------

const char* kMarked = "Plain text, [+Ann@2024-01-02:inserted words], more plain, [-Ben@2024-01-03:deleted words] end.¶"
                      "An untouched line.¶";

// Each revised run must show its own colour and none of the other, and the plain run neither, so a
// colour that leaks onto a neighbouring run fails too.
TEST(RevisionMarks, DefaultsUnderlineInsertionsBlueAndStrikeDeletionsRed) {
  Drawn d = Draw(kMarked, "marks-default");
  Raster img = Rasterise(d.pdf, 1, kDpi);
  const layout::GlyphRun* ins = FindRun(d, u"inserted");
  const layout::GlyphRun* del = FindRun(d, u"deleted");
  const layout::GlyphRun* plain = FindRun(d, u"Plain");
  ASSERT_TRUE(ins && del && plain);
  EXPECT_GT(InRun(img, *ins, IsBlue), 20);
  EXPECT_EQ(InRun(img, *ins, IsRed), 0);
  EXPECT_GT(InRun(img, *del, IsRed), 20);
  EXPECT_EQ(InRun(img, *del, IsBlue), 0);
  EXPECT_EQ(InRun(img, *plain, IsBlue) + InRun(img, *plain, IsRed), 0);

  // The underline: a blue row below the baseline spanning the run; the strike: a red row
  // through the middle of the x-height spanning the run.
  auto full_row = [&](const layout::GlyphRun& r, double y0, double y1, auto pred) {
    // One pixel row must be filled nearly end to end; coloured letters alone leave gaps. With x
    // 1440 and width 600 the row spans 58 pixels, 145 to 202, and 57 of them are enough.
    for (int y = Px(y0); y <= Px(y1); ++y) {
      int n = img.Count(Px(r.x) + 1, y, Px(r.x + r.width) - 1, y + 1, pred);
      if (n >= Px(r.width) - 3) return true;
    }
    return false;
  };
  double size = ins->size_pt * 20;
  // The underline is looked for from the baseline to a quarter of the font size below it, the
  // strike between 0.1 and 0.45 of the size above it.
  EXPECT_TRUE(full_row(*ins, ins->baseline, ins->baseline + size * 0.25, IsBlue));
  EXPECT_TRUE(full_row(*del, del->baseline - size * 0.45, del->baseline - size * 0.1, IsRed));
  EXPECT_FALSE(full_row(*plain, plain->baseline, plain->baseline + size * 0.25, IsDark));
}

TEST(RevisionMarks, ChangedLinesHaveABarInTheMargin) {
  Drawn d = Draw(kMarked, "marks-bar");
  Raster img = Rasterise(d.pdf, 1, kDpi);
  const auto& lines = d.pages[0].lines;
  ASSERT_GE(lines.size(), 2u);
  const layout::LaidOutPage& page = d.pages[0];
  auto bar = [&](const layout::LaidOutLine& l, double x0, double x1) {
    // The band is cut by a pixel at top and bottom, so that a bar beside the neighbouring line
    // does not count for this one.
    return img.Count(Px(x0), Px(l.y) + 1, Px(x1), Px(l.y + l.height) - 1, IsDark);
  };
  // No mirror margins: the outside margin is the left one.
  EXPECT_GT(bar(lines[0], 0, page.margin_left - 20), 10);
  // The last line has no revision, so its margin must stay empty; the next check does the same for
  // the opposite margin of the changed line.
  EXPECT_EQ(bar(lines.back(), 0, page.margin_left - 20), 0);
  EXPECT_EQ(bar(lines[0], page.width - page.margin_right + 20, page.width), 0);

  render::RevisionMarks right;
  right.revised_lines_mark = render::kLinesMarkRightBorder;
  Drawn r = Draw(kMarked, "marks-bar-right", right);
  Raster rimg = Rasterise(r.pdf, 1, kDpi);
  auto rbar = [&](const layout::LaidOutLine& l, double x0, double x1) {
    return rimg.Count(Px(x0), Px(l.y) + 1, Px(x1), Px(l.y + l.height) - 1, IsDark);
  };
  // The same two margins with the results swapped. The margins of the first drawing serve here as
  // well, since both come from the same fixture.
  EXPECT_EQ(rbar(r.pages[0].lines[0], 0, page.margin_left - 20), 0);
  EXPECT_GT(rbar(r.pages[0].lines[0], page.width - page.margin_right + 20, page.width), 10);
}

TEST(RevisionMarks, FormattingChangesAreDoubleUnderlined) {
  Drawn d = Draw("Before [~Cy@2024-01-04:[*reformatted]] after.¶", "marks-props");
  Raster img = Rasterise(d.pdf, 1, kDpi);
  const layout::GlyphRun* r = FindRun(d, u"reformatted");
  ASSERT_TRUE(r);
  // Two separate dark rows under the baseline, each across the run.
  double size = r->size_pt * 20;
  // Collects the pixel rows that are dark across nearly the whole run. One thick line gives
  // adjacent rows, such as 170, 171, 172, where last minus first equals the count less one. Two
  // lines with a gap, such as 170 and 172, give 2 against 1, which is what the check below asks
  // for.
  std::vector<int> rows;
  for (int y = Px(r->baseline) + 1; y <= Px(r->baseline + size * 0.35); ++y)
    if (img.Count(Px(r->x) + 1, y, Px(r->x + r->width) - 1, y + 1, IsDark) >= Px(r->width) - 3) rows.push_back(y);
  // Must stop the test when nothing was found, because back() and front() need at least one row.
  ASSERT_FALSE(rows.empty());
  EXPECT_GT(rows.back() - rows.front(), static_cast<int>(rows.size()) - 1) << "one thick line, not two";
}

// One setting of the marks with what page 1 should then read and whether red should appear on it.
// The name serves as both test name suffix and output folder, so it has to be unique and valid in
// both.
struct OptionCase {
  const char* name;
  render::RevisionMarks marks;
  const char* expected_text;  // page 1, normalised
  bool red_expected;
};

class RevisionOptions : public testing::TestWithParam<OptionCase> {};

TEST_P(RevisionOptions, TextAndColour) {
  const OptionCase& c = GetParam();
  Drawn d = Draw("Keep [-Ben@2024-01-03:gone] this.¶", std::string("opt-") + c.name, c.marks);
  EXPECT_EQ(PdfPageTexts(d.pdf).at(0), c.expected_text);
  Raster img = Rasterise(d.pdf, 1, kDpi);
  // The whole page is counted, not just the deleted run, because that run may be hidden or
  // replaced by a sign and could not be found by its text.
  int red = img.Count(0, 0, img.width, img.height, IsRed);
  EXPECT_EQ(red > 0, c.red_expected) << red << " red pixels";
}

// Starts from the default marks and lets `f` change them, so a case in the list below spells out
// only the field it varies. A lambda passed here must capture nothing, or it does not convert to a
// function pointer.
render::RevisionMarks With(void (*f)(render::RevisionMarks&)) {
  render::RevisionMarks m;
  f(m);
  return m;
}

// Text and colour vary separately: auto_colour keeps the word but loses the red, while caret and
// pound swap the word for a sign and stay red. Where the word vanishes, the spaces on either side
// of it read as one, since the page text is normalised.
INSTANTIATE_TEST_SUITE_P(
    Deleted, RevisionOptions,
    testing::Values(
        OptionCase{"strike", {}, "Keep gone this.", true},
        OptionCase{"hidden", With([](render::RevisionMarks& m) { m.deleted_text_mark = render::kDeletedMarkHidden; }),
                   "Keep this.", false},
        OptionCase{"caret", With([](render::RevisionMarks& m) { m.deleted_text_mark = render::kDeletedMarkCaret; }),
                   "Keep ^ this.", true},
        OptionCase{"pound", With([](render::RevisionMarks& m) { m.deleted_text_mark = render::kDeletedMarkPound; }),
                   "Keep # this.", true},
        OptionCase{"auto_colour", With([](render::RevisionMarks& m) { m.deleted_text_color = render::kColorAuto; }),
                   "Keep gone this.", false},
        // The first author of the document gets red.
        OptionCase{"by_author", With([](render::RevisionMarks& m) { m.deleted_text_color = render::kColorByAuthor; }),
                   "Keep gone this.", true},
        OptionCase{"not_shown", With([](render::RevisionMarks& m) { m.show = false; }), "Keep this.", false}),
    [](const testing::TestParamInfo<OptionCase>& i) { return std::string(i.param.name); });

// The values run in pairs of mark and colour, for insertions, deletions, properties and lines in
// turn. Neighbouring values differ, so a swap within a pair shows up. The final argument becomes
// `show`.
TEST(RevisionMarks, FromOptionsTakesTheApplicationsOrder) {
  render::RevisionMarks m = render::RevisionMarks::FromOptions({1, 3, 2, 4, 0, 5, 2, 6}, false);
  EXPECT_EQ(m.inserted_text_mark, 1);
  EXPECT_EQ(m.inserted_text_color, 3);
  EXPECT_EQ(m.deleted_text_mark, 2);
  EXPECT_EQ(m.deleted_text_color, 4);
  EXPECT_EQ(m.revised_properties_mark, 0);
  EXPECT_EQ(m.revised_properties_color, 5);
  EXPECT_EQ(m.revised_lines_mark, 2);
  EXPECT_EQ(m.revised_lines_color, 6);
  EXPECT_FALSE(m.show);
}

// -- borders, tables, pictures -----------------------------------------------------------------

// Dark pixels in a horizontal band [y0, y1) spanning [x0, x1): whether some row is a full line.
bool HasHorizontalRule(const Raster& img, int x0, int x1, int y0, int y1) {
  // Nine tenths of the width is enough: a span of 100 pixels needs 90 dark ones in one row. The
  // span must not be empty, since zero pixels would then satisfy the test.
  for (int y = y0; y < y1; ++y)
    if (img.Count(x0, y, x1, y + 1, IsDark) >= (x1 - x0) * 9 / 10) return true;
  return false;
}
// The same test turned on its side, looking for one column that is dark over nine tenths of the
// height.
bool HasVerticalRule(const Raster& img, int x0, int x1, int y0, int y1) {
  for (int x = x0; x < x1; ++x)
    if (img.Count(x, y0, x + 1, y1, IsDark) >= (y1 - y0) * 9 / 10) return true;
  return false;
}

// Single borders on four sides of the paragraphs whose marks lie in [start, end).
void Box(model::Document& doc, model::Pos start, model::Pos end) {
  model::BorderLine line{.style = "single", .size = 8, .space = 4, .color = {.automatic = true}};
  doc.main.MapAttrs(start, end, [&](const model::AttrPtr& a) -> model::AttrPtr {
    // Ordinary characters carry no mark and keep their attributes; borders belong to the
    // paragraph, which is described by its closing mark.
    if (!a->mark) return a;
    auto copy = std::make_shared<model::Attributes>(*a);
    auto mark = std::make_shared<model::MarkProps>(*a->mark);
    auto para = std::make_shared<model::ParaProps>(mark->para ? *mark->para : model::ParaProps{});
    para->borders.top = para->borders.left = para->borders.bottom = para->borders.right = line;
    mark->para = para;
    copy->mark = mark;
    return copy;
  });
}

TEST(Borders, TwoBoxedParagraphsShareOneBox) {
  model::Document doc = model::ParseFixture("Before.¶First boxed paragraph.¶Second boxed paragraph.¶After.¶");
  // "Before." and its mark take positions 0 to 7. The boxed paragraphs are 22 and 23 characters
  // plus a mark each, so the range is 8 up to 55 and leaves "After." out.
  Box(doc, 8, 8 + 23 + 24);
  Drawn d = Draw(std::move(doc), "box");
  Raster img = Rasterise(d.pdf, 1, kDpi);
  const auto& lines = d.pages[0].lines;
  // Each paragraph has to fit on one line, or lines[1] and lines[2] would not be the two boxed
  // ones.
  ASSERT_EQ(lines.size(), 4u);
  const auto& first = lines[1];
  const auto& second = lines[2];
  // The horizontal checks start 5 pixels inside these edges, so they do not depend on how the
  // corners are drawn.
  int left = Px(first.x), right = Px(first.x + first.width);
  // A top rule above the first boxed line, a bottom rule below the second, each within the
  // border's space and width.
  EXPECT_TRUE(HasHorizontalRule(img, left + 5, right - 5, Px(first.y - 200), Px(first.y) + 2));
  EXPECT_TRUE(HasHorizontalRule(img, left + 5, right - 5, Px(second.y + second.height) - 2, Px(second.y + second.height + 200)));
  // No rule between the two boxed paragraphs.
  EXPECT_FALSE(HasHorizontalRule(img, left + 5, right - 5, Px(first.y + first.height) - 3, Px(second.y) + 3));
  // Left and right rules run down both paragraphs.
  EXPECT_TRUE(HasVerticalRule(img, left - 15, left, Px(first.y), Px(second.y + second.height)));
  // The side rules lie outside the text's width, hence a strip of 15 pixels beyond each edge. It
  // runs from the first line's top to the second's bottom, so a break between the paragraphs
  // longer than a tenth of that height fails.
  EXPECT_TRUE(HasVerticalRule(img, right, right + 15, Px(first.y), Px(second.y + second.height)));
  EXPECT_EQ(PdfPageTexts(d.pdf).at(0), "Before. First boxed paragraph. Second boxed paragraph. After.");
}

// Gives every row of the document's one table `borders` (a w:tblBorders element).
void SetTableBorders(model::Document& doc, const std::string& borders) {
  auto table = std::make_shared<model::TableProps>();
  // Going through the XML reader gives the borders the form they would have in a document that was
  // read from a file.
  table->borders = test_ooxml::TableFromXml("<w:tblPr>" + borders + "</w:tblPr>").borders;
  doc.main.MapAttrs(0, doc.main.Length(), [&](const model::AttrPtr& a) -> model::AttrPtr {
    if (!a->mark || a->mark->kind != model::MarkKind::Row) return a;
    auto copy = std::make_shared<model::Attributes>(*a);
    auto mark = std::make_shared<model::MarkProps>(*a->mark);
    auto row = std::make_shared<model::RowProps>(mark->row ? *mark->row : model::RowProps{});
    // The rows share a single TableProps object, as they belong to one table.
    row->table = table;
    mark->row = row;
    copy->mark = mark;
    return copy;
  });
}

TEST(Borders, TableGridLines) {
  model::Document doc = model::ParseFixture("Above.¶[Tleft one¤right one¤¦left two¤right two¤¦]Below.¶");
  // w:sz counts eighths of a point, so 8 is one point, or two pixels at this resolution.
  SetTableBorders(doc,
                  "<w:tblBorders><w:top w:val=\"single\" w:sz=\"8\"/><w:left w:val=\"single\" w:sz=\"8\"/>"
                  "<w:bottom w:val=\"single\" w:sz=\"8\"/><w:right w:val=\"single\" w:sz=\"8\"/>"
                  "<w:insideH w:val=\"single\" w:sz=\"8\"/><w:insideV w:val=\"single\" w:sz=\"8\"/></w:tblBorders>");
  Drawn d = Draw(std::move(doc), "table");
  Raster img = Rasterise(d.pdf, 1, kDpi);
  const layout::LaidOutLine* l1 = nullptr;
  const layout::LaidOutLine* r1 = nullptr;
  const layout::LaidOutLine* l2 = nullptr;
  // Both words occur in each row; FindRun gives the first, which fixes l1 and r1 to the top row.
  ASSERT_TRUE(FindRun(d, u"left", &l1) && FindRun(d, u"right", &r1));
  // The second row's left cell is found by position: inside the table, lower than l1 and starting
  // at the same x to within a twip.
  for (const auto& l : d.pages[0].lines)
    if (l.table_depth == 1 && l.y > l1->y && std::abs(l.x - l1->x) < 1) l2 = &l;
  ASSERT_TRUE(l2);
  int top = Px(l1->y), bottom = Px(l2->y + l2->height);
  // The vertical rule between the two columns, down both rows.
  EXPECT_TRUE(HasVerticalRule(img, Px(l1->x + l1->width), Px(r1->x) + 1, top + 2, bottom - 2));
  // The rule between the two rows, across both columns.
  EXPECT_TRUE(HasHorizontalRule(img, Px(l1->x), Px(r1->x + r1->width), Px(l1->y + l1->height) - 3, Px(l2->y) + 3));
  // Without borders nothing is ruled.
  Drawn plain = Draw("Above.¶[Tleft one¤right one¤¦left two¤right two¤¦]Below.¶", "table-plain");
  Raster pimg = Rasterise(plain.pdf, 1, kDpi);
  // Looks at the place where the bordered table had its row rule, using the lines of that first
  // drawing.
  EXPECT_FALSE(HasHorizontalRule(pimg, Px(l1->x), Px(r1->x + r1->width), Px(l1->y + l1->height) - 3, Px(l2->y) + 3));
}

// Only inside horizontal borders are set, so a dark row at the boundary can only be the rule
// between the rows: expected in the right column, absent in the merged left one.
TEST(Borders, VerticallyMergedCellsHaveNoRuleInside) {
  model::Document doc = model::ParseFixture("Above.¶[Tmerged¤top right¤¦¤bottom right¤¦]Below.¶");
  SetTableBorders(doc, "<w:tblBorders><w:insideH w:val=\"single\" w:sz=\"8\"/></w:tblBorders>");
  int cell = 0;
  doc.main.MapAttrs(0, doc.main.Length(), [&](const model::AttrPtr& a) -> model::AttrPtr {
    if (!a->mark || a->mark->kind != model::MarkKind::Cell) return a;
    // Counted for each cell mark before the filter: 0 is "merged", 1 "top right", 2 the empty cell
    // under "merged", and 3 "bottom right".
    int n = cell++;
    if (n != 0 && n != 2) return a;  // the left cells of the two rows
    auto copy = std::make_shared<model::Attributes>(*a);
    auto mark = std::make_shared<model::MarkProps>(*a->mark);
    auto props = std::make_shared<model::CellProps>(mark->cell ? *mark->cell : model::CellProps{});
    // The upper cell opens the vertical merge and the lower one continues it; both are needed for
    // the two to form one cell.
    props->v_merge = n == 0 ? model::VMerge::Restart : model::VMerge::Continue;
    mark->cell = props;
    copy->mark = mark;
    return copy;
  });
  Drawn d = Draw(std::move(doc), "table-vmerge");
  Raster img = Rasterise(d.pdf, 1, kDpi);
  const layout::LaidOutLine* left = nullptr;
  const layout::LaidOutLine* top_right = nullptr;
  const layout::LaidOutLine* bottom_right = nullptr;
  ASSERT_TRUE(FindRun(d, u"merged", &left) && FindRun(d, u"top", &top_right) && FindRun(d, u"bottom", &bottom_right));
  // Three pixels either side of the row boundary, taken from the right column, where both rows
  // have text to locate them by.
  int y0 = Px(top_right->y + top_right->height) - 3, y1 = Px(bottom_right->y) + 3;
  EXPECT_TRUE(HasHorizontalRule(img, Px(top_right->x), Px(top_right->x + top_right->width), y0, y1));
  EXPECT_FALSE(HasHorizontalRule(img, Px(left->x), Px(left->x + left->width), y0, y1));
}

TEST(Text, HighlightIsDrawnBehindTheRun) {
  Drawn d = Draw("Plain and [^hl=yellow:marked] text.¶", "highlight");
  Raster img = Rasterise(d.pdf, 1, kDpi);
  const layout::GlyphRun* marked = FindRun(d, u"marked");
  const layout::GlyphRun* plain = FindRun(d, u"Plain");
  ASSERT_TRUE(marked && plain);
  // At() leaves the top byte zero, so the red channel needs no mask.
  auto yellow = [](std::uint32_t c) { return (c >> 16) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) < 80; };
  // More than ten yellow pixels for each pixel of width, on average. A thin line would not reach
  // that, yet room is left for the letters covering part of the background.
  EXPECT_GT(InRun(img, *marked, yellow), Px(marked->width) * 10);
  EXPECT_EQ(InRun(img, *plain, yellow), 0);
}

TEST(Text, ExternalHyperlinksAreLinksInThePdf) {
  model::Document doc = model::ParseFixture("See the site for more.¶");
  auto target = std::make_shared<const std::string>("https://example.org/a'b");
  // "See the " is eight characters long, so positions 8 to 11 are the word "site".
  doc.main.MapAttrs(8, 12, [&](const model::AttrPtr& a) -> model::AttrPtr {
    auto copy = std::make_shared<model::Attributes>(*a);
    copy->hyperlink = target;
    return copy;
  });
  Drawn d = Draw(std::move(doc), "link");
  // The name is qualified because plain Run inside a test body finds the member function of
  // testing::Test. The apostrophe in the address must come back unchanged.
  std::string urls = render_test::Run("pdfinfo -url " + Quote(d.pdf));
  EXPECT_NE(urls.find("https://example.org/a'b"), std::string::npos) << urls;
  EXPECT_EQ(PdfPageTexts(d.pdf).at(0), "See the site for more.");
}

std::string RedPng(int w, int h) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_paint(cr);
  // The context goes first, but the surface has to live until its pixels have been written out.
  cairo_destroy(cr);
  std::string bytes;
  // Cairo delivers the PNG in pieces through a C callback, so the lambda captures nothing and
  // receives the string through the closure pointer.
  cairo_surface_write_to_png_stream(
      s,
      [](void* closure, const unsigned char* data, unsigned int len) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), len);
        return CAIRO_STATUS_SUCCESS;
      },
      &bytes);
  cairo_surface_destroy(s);
  return bytes;
}

TEST(Pictures, AnInlinePngIsDrawnInItsPlace) {
  model::Document doc = model::ParseFixture("Before X after.¶");
  // "Before " takes positions 0 to 6. The assertion below guards this, as the wrong character
  // would otherwise be replaced.
  model::Pos at = 7;
  ASSERT_EQ(doc.main.CharAt(at), u'X');
  // Starts from the attributes of the X, so the picture keeps the character's other properties.
  auto attrs = std::make_shared<model::Attributes>(*doc.main.AttrsAt(at));
  auto obj = std::make_shared<model::ObjectData>();
  // At 914400 EMU to the inch the picture is 1 by 0.5 inch, that is 1440 by 720 twips or 144 by 72
  // pixels. The 40 by 20 PNG has the same proportions and must be scaled up to fill it.
  obj->width_emu = 914400;  // one inch
  obj->height_emu = 457200;
  obj->xml = "<w:drawing><a:blip r:embed=\"rId9\"/></w:drawing>";
  obj->parts["rId9"] = {"word/media/image1.png", "image/png", RedPng(40, 20)};
  // The same id has to appear in the XML, as the key in `parts` and here, as it links the picture
  // to its bytes.
  obj->picture = "rId9";
  attrs->object = obj;
  // One character goes out and one comes in at the same position, so the rest of the story keeps
  // its positions.
  doc.main.Erase(at, at + 1);
  doc.main.Insert(at, model::Story(std::u16string(1, model::kObjectChar), attrs));
  Drawn d = Draw(std::move(doc), "picture");
  const layout::GlyphRun* pic = nullptr;
  for (const auto& r : d.pages[0].lines[0].runs)
    if (r.kind == layout::RunKind::Object) pic = &r;
  ASSERT_TRUE(pic);
  Raster img = Rasterise(d.pdf, 1, kDpi);
  // The picture stands on the baseline, so its top is half an inch, 720 twips, above it.
  int x0 = Px(pic->x), y0 = Px(pic->baseline - 1440 * 0.5);
  int red = img.Count(x0 + 2, y0 + 2, x0 + Px(1440) - 2, y0 + Px(720) - 2, IsRed);
  // The inset by two pixels on each side leaves 140 by 68, or 9520 pixels, of which more than 8568
  // must be red.
  EXPECT_GT(red, (Px(1440) - 4) * (Px(720) - 4) * 9 / 10);
  EXPECT_EQ(img.Count(0, 0, img.width, y0 - 2, IsRed), 0) << "red above the picture";
}

}  // namespace
