// The units the selection moves by, and the layout behind lines and pages.

#include "host/embedded/embedded_host.h"

#include <gtest/gtest.h>

#include "world.h"

namespace {

using namespace embedded_host_test;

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
  EmbeddedHost no_layout;
  no_layout.Open(ParseFixture("x¶"), "/docs/x.docx");
  EXPECT_EQ(ErrorOf([&] { no_layout.Application().Selection().Information(host::wdActiveEndPageNumber); }),
            host::kErrCommandFailed);
}

TEST(EmbeddedHost, HomeKeyAndMovesByCharacter) {
  World w("abcdef¶", {3, 5});
  EXPECT_EQ(w.Sel().MoveRight({.Unit = host::wdCharacter, .Count = 1, .Extend = host::wdMove}), 1);
  EXPECT_EQ(w.Bounds(), (Span{5, 5}));
  w.Sel().MoveLeft({.Unit = host::wdCharacter, .Count = 2, .Extend = host::wdMove});
  EXPECT_EQ(w.Bounds(), (Span{3, 3}));
  w.Sel().MoveRight({.Unit = host::wdCharacter, .Count = 2, .Extend = host::wdExtend});
  EXPECT_EQ(w.Bounds(), (Span{3, 5}));
  w.Sel().HomeKey({.Unit = host::wdStory, .Extend = host::wdMove});
  EXPECT_EQ(w.Bounds(), (Span{0, 0}));
  World lines("abcdefghijklmnop¶", {13, 15});
  lines.Sel().HomeKey({.Unit = host::wdLine, .Extend = host::wdExtend});
  EXPECT_EQ(lines.Bounds(), (Span{10, 15}));
  EXPECT_EQ(w.Sel().MoveLeft({}), 0);
}

}  // namespace
