// Sentence boundaries with the language's abbreviations suppressed.

#include "engine/layout/sentences.h"

#include <gtest/gtest.h>

namespace engine::layout {
namespace {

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
      {"no language", u"A. B.", "", {0, 3, 5}},
      {"empty", u"", "en", {0}},
  };
  for (const auto& c : cases) EXPECT_EQ(SentenceBoundaries(c.text, c.lang), c.boundaries) << c.name;
}

TEST(SentenceBoundariesTest, ParagraphMarkEndsASentenceWithoutPunctuation) {
  auto b = SentenceBoundaries(u"no stop here\rNext one.", "en");
  EXPECT_EQ(b, (std::vector<std::int32_t>{0, 13, 22}));
}

}  // namespace
}  // namespace engine::layout
