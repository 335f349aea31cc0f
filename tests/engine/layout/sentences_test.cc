// Sentence boundaries with the language's abbreviations suppressed.

#include "engine/layout/sentences.h"

#include <gtest/gtest.h>

namespace engine::layout {
namespace {

// `boundaries` are offsets in UTF-16 units, starting with 0 and ending with the text's length; an
// empty text has just the 0.
struct Case {
  const char* name;
  std::u16string text;
  const char* lang;
  std::vector<std::int32_t> boundaries;
};

TEST(SentenceBoundariesTest, Table) {
  const Case cases[] = {
      {"title abbreviation", u"Mr. Smith went home. He slept.", "en-US", {0, 21, 30}},
      {"latin abbreviation", u"See e.g. the list. Then go.", "en-GB", {0, 19, 27}},
      {"german abbreviation", u"Das ist Nr. 5 der Liste. Gut.", "de-DE", {0, 25, 29}},
      {"spaces and mark stay with the sentence", u"Wait... really? Yes!  Ok\r", "en", {0, 16, 22, 25}},
      {"line break inside a sentence", u"one\u000Btwo three. Four\r", "en", {0, 15, 20}},
      {"unknown language: English rules", u"Mr. Brown left. Yes.", "zz-ZZ", {0, 16, 20}},
      {"no language", u"Stop here. Go on.", "", {0, 11, 17}},
      {"title before a name", u"I met Dr. Smith today. He was fine.", "en-US", {0, 23, 35}},
      {"titles before names", u"Ask Drs. Brown and Lee. Then go.", "en-GB", {0, 24, 32}},
      {"initials", u"The report by K. L. Brown was read. Then more.", "en-US", {0, 36, 46}},
      {"initial first", u"J. Smith left. Yes.", "en-US", {0, 15, 19}},
      {"initials without a space", u"Was it A.B. Jones? Yes.", "en-US", {0, 19, 23}},
      {"initials in another language", u"Ein Bericht von K. L. Braun. Gut.", "de-DE", {0, 29, 33}},
      {"a title at a paragraph's end", u"Ask Dr.\rNext.", "en-US", {0, 8, 13}},
      {"empty", u"", "en", {0}},
  };
  for (const auto& c : cases) EXPECT_EQ(SentenceBoundaries(c.text, c.lang), c.boundaries) << c.name;
}

TEST(SentenceBoundariesTest, ParagraphMarkEndsASentenceWithoutPunctuation) {
  // Twelve letters and spaces, then the mark at 12: the boundary is 13, just past the mark, with
  // no full stop before it.
  auto b = SentenceBoundaries(u"no stop here\rNext one.", "en");
  EXPECT_EQ(b, (std::vector<std::int32_t>{0, 13, 22}));
}

}  // namespace
}  // namespace engine::layout
