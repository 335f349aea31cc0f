/*
 * Checks the fixture notation in both directions: ParseFixture turns a string into a Document, and
 * Dump writes it back as text. Round trips cover the notation broadly, while the other tests look
 * into the parsed model directly, so that a mistake shared by parser and dumper does not cancel
 * out. Malformed strings must throw std::invalid_argument.
 */
#include "engine/model/testing/fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/model/testing/dump.h"

namespace engine::model {
namespace {

// Drops newlines so that a case may break its lines differently from the dump; the paragraph, cell
// and row marks still have to match.
std::string Flat(std::string s) {
  std::string out;
  for (char c : s)
    if (c != '\n') out += c;
  return out;
}

// Fixtures in canonical form: the dump gives them back, one paragraph to a line.
TEST(Fixture, CanonicalFixturesDumpToThemselves) {
  const char* cases[] = {
      "Hello¶",
      "Hello [+Alice@2001-12-21T14:05:09:world] and [-Bob:this]¶",
      "[+:no author] [~Carol@2020-01-02T00:00:00:changed]¶",
      "[*bold] [/italic] [_under] [^b i sz=22:mixed] [^!b u=double font=Arial color=FF0000:other]¶",
      "[+Bob:[*bold insert]]¶",
      "[-Bob:[+Alice:inserted then deleted]]¶",
      "{style=Heading1 align=center}Title¶",
      "{align=center border=tlbr}Boxed¶{border=tlbr}Second¶",
      "Before¶[T\na¤\nb¤\n¦\nc¤\nd¤\n¦\n]After¶",
      "[T\n[T\nx¤\n¦\n]\nouter¤\n¦\n]\nAfter¶",
      "[T\na¤\n¦\n]\n[T\nb¤\n¦\n]\nTwo tables¶",
      "tab→break↵page↡escaped \\[x\\] \\{y\\} \\\\ \\¶¶",
      "[+Bob:inserted¶]\n[+Bob:across]¶",
      "{keepnext pagebreak}P¶{sect=continuous}S¶",
  };
  for (const char* c : cases) {
    const std::string dump = Dump(ParseFixture(c));
    EXPECT_EQ(Flat(dump), Flat(c)) << c;
    // Compared with newlines kept: the dump's own line breaks must parse as layout, not as text,
    // or a second pass would differ.
    EXPECT_EQ(Dump(ParseFixture(dump)), dump) << c;
  }
}

TEST(Fixture, BuildsTheModel) {
  Document d = ParseFixture("a[+Alice@2001-12-21T14:05:09:bc]¶[Tx¤¦]");
  // a b c ¶ x ¤ ¦ and the final mark added after the table
  ASSERT_EQ(d.main.Length(), 8);
  // Paragraph marks read as \r, cell and row marks both as \x07, so only the mark's kind tells
  // those two apart.
  EXPECT_EQ(d.main.Text(0, 8), u"abc\rx\x07\x07\r");
  const Attributes& b = *d.main.AttrsAt(1);
  ASSERT_TRUE(b.insertion);
  EXPECT_EQ(b.insertion->author, "Alice");
  EXPECT_EQ(b.insertion->date, (DateTime{2001, 12, 21, 14, 5, 9}));
  // The span is half-open: b and c stand at 1 and 2, and asking from c finds the whole insertion.
  EXPECT_EQ(d.main.RevisionAt(2), (Span{1, 3}));
  const Attributes& cell = *d.main.AttrsAt(5);
  const Attributes& row = *d.main.AttrsAt(6);
  ASSERT_TRUE(cell.mark && row.mark);
  EXPECT_EQ(cell.mark->kind, MarkKind::Cell);
  EXPECT_EQ(row.mark->kind, MarkKind::Row);
  EXPECT_EQ(row.mark->table_depth, 1);
  EXPECT_TRUE(row.mark->row->table);
  EXPECT_EQ(d.main.AttrsAt(7)->mark->table_depth, 0);
  EXPECT_EQ(d.main.CheckInvariants(), "");
}

// A closing mark is added only where the text lacks one: "Hello¶" gains none, while empty input
// still yields one paragraph.
TEST(Fixture, TheFinalMarkIsAddedWithThePropertiesGivenForIt) {
  EXPECT_EQ(Dump(ParseFixture("{style=Body align=right}last")), "{style=Body align=right}last¶\n");
  EXPECT_EQ(Dump(ParseFixture("")), "¶\n");
}

TEST(Fixture, AddsTheStylesItNames) {
  Document d = ParseFixture("{style=Heading1}T¶[^cstyle=Strong:x]¶");
  EXPECT_EQ(DumpStyles(d), "Heading1\nStrong\n");
  EXPECT_EQ(d.defs->styles.Find("Strong")->type, StyleType::Character);
}

TEST(Fixture, MalformedNotationThrows) {
  const char* cases[] = {"[+Bob:open", "close]", "[Tx¦", "a¤", "{bogus}x", "[^nope:x]", "[+Bob@2001-13:x]",
                         "[?x]"};
  for (const char* c : cases) EXPECT_THROW(ParseFixture(c), std::invalid_argument) << c;
}

}  // namespace
}  // namespace engine::model
