// Tables: text and information around them, the row unit, deleting and copying parts of them.

#include "host/embedded/embedded_host.h"

#include <gtest/gtest.h>

#include <string>

#include "world.h"

namespace {

using namespace embedded_host_test;

// a0 b1 ¶2 | c3 ¤4 d5 ¤6 ¦7 | e8 ¤9 f10 ¤11 ¦12 | g13 ¶14
const char* kTable = "ab¶[Tc¤d¤¦e¤f¤¦]g¶";

TEST(EmbeddedHost, TextAndInformationInAndAroundTables) {
  World w(kTable);
  EXPECT_EQ(w.Doc().Range({.Start = 3, .End = 8}).Text(), "c\r\ad\r\a\r\a");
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

TEST(EmbeddedHost, RowUnitRunsThroughTheEndOfRowMark) {
  struct Case {
    Span sel;
    Span expect;
  } cases[] = {{{5, 5}, {3, 8}}, {{3, 3}, {3, 8}}, {{7, 7}, {3, 8}}, {{9, 10}, {8, 13}}, {{11, 11}, {8, 13}}};
  for (const Case& c : cases) {
    World w(kTable, {c.sel.first, c.sel.second});
    w.Sel().StartOf({.Unit = host::wdRow, .Extend = host::wdMove});
    w.Sel().EndOf({.Unit = host::wdRow, .Extend = host::wdExtend});
    EXPECT_EQ(w.Bounds(), c.expect) << c.sel.first;
  }
  World w(kTable, {13, 13});
  EXPECT_EQ(ErrorOf([&] { w.Sel().EndOf({.Unit = host::wdRow, .Extend = host::wdExtend}); }), host::kErrCommandFailed);
}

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

// Three rows of kCells one-letter cells at the story's start, a nested table in a cell of the
// first and of the second; the deletion runs from the middle of the first row to the middle of
// the third. The result is compared with the document written out as it should be.
TEST(EmbeddedHost, DeletingAcrossWideRowsKeepsTheCellsOfTheRowsItCuts) {
  constexpr int kCells = 300;
  auto row = [](int keep_from, int keep_to, int nested_at) {
    std::string r;
    for (int i = 0; i < kCells; ++i) {
      const bool kept = i >= keep_from && i < keep_to;
      if (i == nested_at && kept) r += "[Ta¤b¤¦]";
      r += kept ? "x¤" : "¤";
    }
    return r + "¦";
  };
  const std::string source = "[T" + row(0, kCells, kCells - 2) + row(0, kCells, 3) + row(0, kCells, -1) + "]y¶";
  // Each plain cell is two positions, a nested table five more, a row mark one.
  const int row_length = 2 * kCells + 1 + 5;
  const int start = 2 * (kCells / 2);
  const int end = 2 * row_length + 2 * (kCells / 2) + 1;
  World w(source.c_str());
  w.Doc().Range({.Start = start, .End = end}).Delete();
  const std::string expect = "[T" + row(0, kCells / 2, -1) + row(kCells / 2 + 1, kCells, -1) + "]y¶";
  EXPECT_EQ(w.ActiveDump(), Dump(ParseFixture(expect.c_str())));
}

TEST(EmbeddedHost, ACopyCuttingThroughATableKeepsOnlyTheRowsItEnds) {
  World w("ab¶[Tc¤d¤¦e¤f¤¦]g¶");
  host::AutoTextEntries entries = w.app.NormalTemplate().AutoTextEntries();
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
  entries("row").Insert({.Where = w.Sel().Range(), .RichText = true});
  EXPECT_EQ(w.ActiveDump(), "ab¶\n[T\nx¤\n¦\n]\ncd¶\n");
}

}  // namespace
