// Revisions: NextRevision, the revisions of a range, the paragraphs it holds.

#include "host/embedded/embedded_host.h"

#include <gtest/gtest.h>

#include <vector>

#include "world.h"

namespace {

using namespace embedded_host_test;

// a0 b1 [c2 d3] e4 f5 [g6 h7 deleted][i8 j9 inserted] k10 ¶11
const char* kRevisions = "ab[+Ann@2001-12-21T14:05:09:cd]ef[-Bob:gh][+Cy:ij]k¶";

TEST(EmbeddedHost, NextRevisionFromEachKindOfPoint) {
  struct Case {
    const char* name;
    Span from;
    Span expect;  // {-1,-1}: none, selection unchanged
  } cases[] = {
      {"before", {0, 0}, {2, 4}},
      {"at the start", {2, 2}, {2, 4}},
      {"inside", {3, 3}, {6, 8}},
      {"at the end", {4, 4}, {6, 8}},
      {"deletion meets insertion", {8, 8}, {8, 10}},
      {"after the last", {10, 10}, {-1, -1}},
      {"at the story end", {12, 12}, {-1, -1}},
      {"from a selection", {2, 4}, {6, 8}},
      {"from a selection ending inside", {0, 3}, {6, 8}},
  };
  for (const Case& c : cases) {
    World w(kRevisions, {c.from.first, c.from.second});
    host::Revision rev = w.Sel().NextRevision(false);
    if (c.expect.first < 0) {
      EXPECT_TRUE(rev.IsNothing()) << c.name;
      EXPECT_EQ(w.Bounds(), c.from) << c.name;
      continue;
    }
    ASSERT_FALSE(rev.IsNothing()) << c.name;
    EXPECT_EQ(w.Bounds(), c.expect) << c.name;
    EXPECT_EQ((Span{rev.Range().Start(), rev.Range().End()}), c.expect) << c.name;
  }
}

TEST(EmbeddedHost, RevisionsOfCollapsedAndNonEmptyRanges) {
  World w(kRevisions);
  struct Case {
    Span range;
    std::vector<std::int32_t> types;
  } cases[] = {
      {{0, 0}, {}},         {{2, 2}, {}},      {{3, 3}, {1}},        {{4, 4}, {}},     {{7, 7}, {2}},
      {{8, 8}, {}},         {{3, 7}, {1, 2}},  {{0, 12}, {1, 2, 1}}, {{4, 6}, {}},     {{9, 10}, {1}},
  };
  for (const Case& c : cases) {
    host::Revisions revs = w.Doc().Range({.Start = c.range.first, .End = c.range.second}).Revisions();
    std::vector<std::int32_t> types;
    std::vector<Span> enumerated, items;
    for (const host::Revision& r : revs.Enumerate()) {
      types.push_back(r.Type());
      enumerated.push_back({r.Range().Start(), r.Range().End()});
    }
    EXPECT_EQ(types, c.types) << c.range.first << ".." << c.range.second;
    // Taken in one pass, the members are those Item gives one by one.
    for (std::int32_t i = 1; i <= revs.Count(); ++i)
      items.push_back({revs.Item(i).Range().Start(), revs.Item(i).Range().End()});
    EXPECT_EQ(enumerated, items) << c.range.first << ".." << c.range.second;
  }
  host::Revisions all = w.Doc().Range().Revisions();
  EXPECT_EQ(all.Item(1).Author(), "Ann");
  EXPECT_EQ(all.Item(1).Date(), (host::DateTime{2001, 12, 21, 14, 5, 9}));
  EXPECT_EQ(all.Item(2).Author(), "Bob");
  EXPECT_FALSE(all.Item(2).Date().has_value());
  EXPECT_EQ(all.Item(3).Range().Text(), "ij");
  EXPECT_EQ(ErrorOf([&] { all.Item(4); }), host::kErrNoSuchMember);
  // The collection is live: an edit that removes a revision changes its count.
  w.Doc().Range({.Start = 2, .End = 4}).Delete();
  EXPECT_EQ(all.Count(), 2);
}

// A deletion of inserted text tells whose insertions it covers as the document stood when the
// revision was taken, whatever has been edited since.
TEST(EmbeddedHost, ADeletionsCoveredInsertionsAreThoseWhenItWasTaken) {
  World w("a[-Bob:[+Ann@2001-12-21T14:05:09:xy][+Cy:z]]b[-Bob:q]¶");
  host::Revision over = w.Sel().NextRevision(false);
  ASSERT_FALSE(over.IsNothing());
  w.Select(4, 4);
  host::Revision plain = w.Sel().NextRevision(false);
  ASSERT_FALSE(plain.IsNothing());
  w.Doc().Range({.Start = 1, .End = 5}).Delete();
  const std::vector<host::Authorship> covered = over.CoveredInsertions();
  ASSERT_EQ(covered.size(), 2u);
  EXPECT_EQ(covered[0].Author, "Ann");
  EXPECT_EQ(covered[0].Date, (host::DateTime{2001, 12, 21, 14, 5, 9}));
  EXPECT_EQ(covered[1].Author, "Cy");
  EXPECT_EQ(over.Author(), "Bob");
  EXPECT_TRUE(plain.CoveredInsertions().empty());
}

TEST(EmbeddedHost, ParagraphsCountOfRangesFromTheStart) {
  World w("ab¶cd¶ef¶");  // paragraphs start at 0, 3, 6
  struct Case {
    int end;
    std::int32_t count;
  } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {6, 2}, {7, 3}, {9, 3}};
  for (const Case& c : cases)
    EXPECT_EQ(w.Doc().Range({.Start = 0, .End = c.end}).Paragraphs().Count(), c.count) << "Range(0, " << c.end << ")";
  EXPECT_EQ(w.Doc().Range({.Start = 4, .End = 4}).Paragraphs().Count(), 1);
}

}  // namespace
