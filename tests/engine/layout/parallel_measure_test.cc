// Paragraphs measured side by side give the lines and pages measured one by one: a document of
// a few hundred paragraphs (plain prose, words for ICU's iterator and for shaping, tabs, small
// and large sizes, tables and a nested one) laid out with one thread and with four.
// Pinned fonts: Carlito for the default font (pinned_fonts.h).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/common/jobs.h"
#include "engine/layout/pinned_fonts.h"
#include "engine/layout/text_layout.h"
#include "engine/model/testing/fixture.h"

namespace engine::layout {
namespace {

std::string Notation(int repeats = 400) {
  const char* kinds[] = {
      "Plain words of an ordinary paragraph, long enough to wrap at least once in the column, "
      "with [+Ann@2024-03-01T10:00:00:an insertion] and [-Bob@2024-03-02T11:00:00:a deletion] in it.¶",
      "Words for the iterator: and/or, (brackets), a\u2011b, \u201Cquotes\u201D \u2014 "
      "\u05E9\u05DC\u05D5\u05DD and \u0645\u0631\u062D\u0628\u0627 between them.¶",
      "[^sz=36:Large] and [^sz=14:small] text →with a tab [*bold] [/italic] [^caps:caps] [^smallcaps:small caps].¶",
      "A paragraph kept with the next one, short.{keepnext}¶",
      "[TWords in a cell of a table, long enough to wrap in it¤second cell¤¦"
      "[Ta nested¤table¤¦]in the row below¤[+Ann@2024-03-01T10:00:00:last] cell¤¦]",
  };
  std::string s;
  for (int i = 0; i < repeats; ++i) s += kinds[i % 5];
  return s;
}

struct Laid {
  std::vector<std::string> lines;
  int pages = 0;
  int measured = 0;
};

Laid LayOut(const model::Document& doc, int jobs) {
  engine::SetJobs(jobs);
  TextLayout layout;
  layout.Rebuild(doc);
  engine::SetJobs(0);
  Laid out;
  out.pages = layout.PageCount();
  out.measured = layout.ParagraphsMeasured();
  for (const auto& page : layout.Pages())
    for (const auto& ln : page.lines)
      out.lines.push_back(std::to_string(page.number) + " " + std::to_string(ln.source.start) + "-" +
                          std::to_string(ln.source.end) + " " + std::to_string(ln.y) + " " + std::to_string(ln.height));
  return out;
}

// Plain and kerned (w:kern from 1 pt in the document's defaults: pairs from the width table).
TEST(ParallelMeasureTest, FourThreadsLayOutAsOne) {
  REQUIRE_PINNED_FONTS();
  for (bool kern : {false, true}) {
    model::Document doc = model::ParseFixture(Notation());
    if (kern) {
      auto defs = std::make_shared<model::Definitions>(*doc.defs);
      defs->styles.default_rpr.kern = 2;
      doc.defs = defs;
    }
    const Laid one = LayOut(doc, 1);
    const Laid four = LayOut(doc, 4);
    EXPECT_GT(one.pages, 10);
    EXPECT_EQ(four.pages, one.pages) << "kern " << kern;
    EXPECT_EQ(four.lines, one.lines) << "kern " << kern;
    // What was measured ahead is what pagination used: no paragraph measured twice.
    EXPECT_EQ(four.measured, one.measured) << "kern " << kern;
  }
}

// A layout that keeps no lines measures the next stretch of paragraphs on the other threads
// while it places the one before: over several stretches, and placing again after an edit, it
// gives the pages and lines of one thread and measures no paragraph twice.
struct Positions {
  std::vector<std::string> lines;
  int pages = 0;
  int measured = 0;
};

Positions Queried(const TextLayout& layout) {
  Positions out;
  out.pages = layout.PageCount();
  out.measured = layout.ParagraphsMeasured();
  for (const auto& ln : layout.Lines())
    out.lines.push_back(std::to_string(ln.page) + " " + std::to_string(ln.source.start) + "-" +
                        std::to_string(ln.source.end));
  return out;
}

TEST(ParallelMeasureTest, StretchesMeasuredWhilePlacedLayOutAsOne) {
  REQUIRE_PINNED_FONTS();
  // Some 9,000 paragraphs: four stretches and more.
  const model::Document doc = model::ParseFixture(Notation(4000));
  ASSERT_GT(doc.main.ParagraphEndCount(), 8000);
  model::Document edited = doc;
  const Pos at = doc.main.Length() / 3;
  const std::u16string words = u"A few words more, ";
  edited.main.Insert(at, model::Story(words, doc.main.AttrsAt(at)));
  const Edit edit{.at = at, .removed = 0, .inserted = static_cast<Pos>(words.size())};
  std::vector<Positions> laid, updated;
  for (int jobs : {1, 2, 4}) {
    engine::SetJobs(jobs);
    TextLayout layout(TextLayoutOptions{.keep_lines = false});
    layout.Rebuild(doc);
    laid.push_back(Queried(layout));
    layout.Update(edited, edit);
    updated.push_back(Queried(layout));
    engine::SetJobs(0);
  }
  EXPECT_GT(laid[0].pages, 100);
  for (std::size_t k = 1; k < laid.size(); ++k) {
    EXPECT_EQ(laid[k].pages, laid[0].pages) << k;
    EXPECT_EQ(laid[k].lines, laid[0].lines) << k;
    EXPECT_EQ(laid[k].measured, laid[0].measured) << k;
    EXPECT_EQ(updated[k].pages, updated[0].pages) << k;
    EXPECT_EQ(updated[k].lines, updated[0].lines) << k;
  }
  EXPECT_NE(updated[0].lines, laid[0].lines);
}

}  // namespace
}  // namespace engine::layout
