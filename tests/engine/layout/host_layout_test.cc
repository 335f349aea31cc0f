// The embedded host answering from the real-metric layout: Information 3 and 4, GoTo a page, the
// line unit, and page selection.
// Pinned fonts: Carlito Regular (Calibri 11 pt: 48 single lines to a Letter page).

#include <gtest/gtest.h>

#include <string>

#include "engine/layout/document_layout.h"
#include "engine/layout/pinned_fonts.h"
#include "engine/model/testing/fixture.h"
#include "support/layout_fixture.h"
#include "host/embedded/embedded_host.h"
#include "selection/selection.h"

namespace {

using engine::model::Pos;

using test_support::Repeat;
// A fixture with the body font stated: Calibri 11 pt, no spacing after, single lines.
const auto Doc = test_support::CalibriFixture;

struct World {
  explicit World(const std::string& notation)
      : wp({.layout = [] { return engine::layout::MakeTextLayout(); }}) {
    wp.Open(Doc(notation), "/docs/work.docx");
    app = wp.Objects().GetObject("Word.Application");
  }
  host::Selection Sel() { return app.Selection(); }
  void Select(Pos s, Pos e) {
    Sel().SetStart(s);
    Sel().SetEnd(e);
  }
  std::pair<Pos, Pos> Bounds() { return {Sel().Start(), Sel().End()}; }

  host::embedded::EmbeddedHost wp;
  host::Application app;
};

// 100 paragraphs "p00".."p99" of one line each ("pNN" and the mark: 4 positions): 48 to a page.
std::string Numbered(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i < 10 ? "p0" : "p") + std::to_string(i) + "¶";
  return s;
}
Pos StartOfPara(int i) { return 4 * i; }

TEST(HostLayoutTest, InformationGivesThePageOfTheActiveEndAndThePageCount) {
  REQUIRE_PINNED_FONTS();
  World w(Numbered(100));
  EXPECT_EQ(w.Sel().Information(host::wdNumberOfPagesInDocument), 3);
  struct Case {
    Pos start, end;
    int page;
  } cases[] = {
      {0, 0, 1},
      {StartOfPara(47), StartOfPara(47), 1},   // the last line of page 1
      {StartOfPara(48), StartOfPara(48), 2},   // the first of page 2
      {StartOfPara(40), StartOfPara(50), 2},   // a selection: its end counts
      {StartOfPara(99) + 3, StartOfPara(99) + 3, 3},
      {400, 400, 3},                            // the end of the story
  };
  for (const auto& c : cases) {
    w.Select(c.start, c.end);
    EXPECT_EQ(w.Sel().Information(host::wdActiveEndPageNumber), c.page) << c.start << ".." << c.end;
    EXPECT_EQ(w.Sel().Range().Information(host::wdActiveEndPageNumber), c.page) << c.start << ".." << c.end;
  }
}

TEST(HostLayoutTest, GoToAPageGoesToItsFirstPosition) {
  REQUIRE_PINNED_FONTS();
  World w(Numbered(100));
  w.Select(10, 20);
  w.Sel().GoTo({.What = host::wdGoToPage, .Which = host::wdGoToAbsolute, .Count = 2, .Name = ""});
  EXPECT_EQ(w.Bounds(), std::make_pair(StartOfPara(48), StartOfPara(48)));
  w.Sel().GoTo({.What = host::wdGoToPage, .Which = host::wdGoToAbsolute, .Count = 3, .Name = ""});
  EXPECT_EQ(w.Sel().Start(), StartOfPara(96));
  w.Sel().GoTo({.What = host::wdGoToPage, .Which = host::wdGoToAbsolute, .Count = 1, .Name = ""});
  EXPECT_EQ(w.Sel().Start(), 0);
}

// A paragraph of three lines between one-line paragraphs and an empty one.
struct LineWorld {
  LineWorld()
      : w("first¶" + Repeat("several words that wrap ", 14) + "end¶¶last¶") {
    text_start = 6;
    // The lines of the long paragraph as the layout made them.
    Pos p = text_start;
    w.Select(p, p);
    for (int i = 0; i < 6 && p < para_end(); ++i) {
      w.Sel().EndOf({.Unit = host::wdLine, .Extend = host::wdMove});
      Pos e = w.Sel().Start();
      line_starts.push_back(p);
      if (e <= p) break;
      p = e;
    }
  }
  Pos para_end() { return w.wp.ActiveModel().main.NthParagraphEnd(1); }
  World w;
  Pos text_start = 0;
  std::vector<Pos> line_starts;
};

TEST(HostLayoutTest, LineUnitAtFirstMiddleAndLastLine) {
  REQUIRE_PINNED_FONTS();
  LineWorld lw;
  World& w = lw.w;
  ASSERT_GE(lw.line_starts.size(), 3u) << "the long paragraph wraps onto three lines";
  const Pos mid = lw.line_starts[1];
  // StartOf and EndOf the line from inside it.
  w.Select(mid + 3, mid + 3);
  w.Sel().StartOf({.Unit = host::wdLine, .Extend = host::wdMove});
  EXPECT_EQ(w.Sel().Start(), mid);
  w.Sel().EndOf({.Unit = host::wdLine, .Extend = host::wdExtend});
  EXPECT_EQ(w.Bounds(), std::make_pair(mid, lw.line_starts[2]));
  // First line of the document.
  w.Select(2, 2);
  w.Sel().StartOf({.Unit = host::wdLine, .Extend = host::wdMove});
  w.Sel().EndOf({.Unit = host::wdLine, .Extend = host::wdExtend});
  EXPECT_EQ(w.Bounds(), std::make_pair(0, 5));  // the last line of a paragraph stops before its mark
  // Last line of the document.
  const Pos len = w.wp.ActiveModel().main.Length();
  w.Select(len - 2, len - 2);
  w.Sel().StartOf({.Unit = host::wdLine, .Extend = host::wdMove});
  EXPECT_EQ(w.Sel().Start(), len - 5);
}

TEST(HostLayoutTest, MoveRightThenEndOfLineAdvancesOneLineAcrossWrapsAndEmptyParagraphs) {
  REQUIRE_PINNED_FONTS();
  LineWorld lw;
  World& w = lw.w;
  ASSERT_GE(lw.line_starts.size(), 3u);
  // Across a soft wrap: from the first line of the long paragraph to the end of its second.
  w.Select(lw.line_starts[0], lw.line_starts[0]);
  w.Sel().EndOf({.Unit = host::wdLine, .Extend = host::wdExtend});
  EXPECT_EQ(w.Sel().End(), lw.line_starts[1]);
  w.Sel().MoveRight({.Unit = host::wdCharacter, .Count = 1, .Extend = host::wdExtend});
  w.Sel().EndOf({.Unit = host::wdLine, .Extend = host::wdExtend});
  EXPECT_EQ(w.Sel().End(), lw.line_starts[2]);
  // Across the empty paragraph after the long one: its line, then the next paragraph's.
  const Pos empty = lw.para_end() + 1;
  w.Select(empty - 1, empty - 1);
  w.Sel().MoveRight({.Unit = host::wdCharacter, .Count = 1, .Extend = host::wdExtend});
  w.Sel().EndOf({.Unit = host::wdLine, .Extend = host::wdExtend});
  EXPECT_EQ(w.Sel().End(), empty);  // the empty line ends before its own mark
  w.Sel().MoveRight({.Unit = host::wdCharacter, .Count = 1, .Extend = host::wdExtend});
  w.Sel().EndOf({.Unit = host::wdLine, .Extend = host::wdExtend});
  EXPECT_EQ(w.Sel().End(), empty + 5);  // "last", before its mark
}

TEST(HostLayoutTest, SelectPageFirstMiddleLastAndOnePage) {
  REQUIRE_PINNED_FONTS();
  World w(Numbered(100));
  const int count = w.Sel().Information(host::wdNumberOfPagesInDocument);
  ASSERT_EQ(count, 3);
  struct Case {
    int page;
    Pos start, end;
  } cases[] = {
      // Each page up to the next one's start: its last paragraph mark is its own.
      {1, 0, StartOfPara(48)},
      {2, StartOfPara(48), StartOfPara(96)},
      {3, StartOfPara(96), 400},
  };
  for (const auto& c : cases) {
    selection::SelectPage(w.app, w.app.Documents(), "work.docx", c.page, count);
    EXPECT_EQ(w.Bounds(), std::make_pair(c.start, c.end)) << "page " << c.page;
  }
  World one("a short document¶of two paragraphs¶");
  selection::SelectPage(one.app, one.app.Documents(), "work.docx", 1, one.Sel().Information(host::wdNumberOfPagesInDocument));
  EXPECT_EQ(one.Bounds(), std::make_pair(0, static_cast<Pos>(one.wp.ActiveModel().main.Length())));
}

}  // namespace
