// Break opportunities read by the plain rules against ICU's line iterator: the same everywhere
// the rules answer, on prose and on random text over every class they cover.

#include "engine/layout/line_breaks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace engine::layout {
namespace {

std::string Show(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 && c >= 0x20 ? static_cast<char>(c) : '~';
  return out;
}

TEST(LineBreaksTest, PlainRulesAgreeWithIcu) {
  const std::vector<std::u16string> prose = {
      u"The quick brown fox, they said, jumped over 3.5 lazy dogs!\r",
      u"\u201CWell-known\u201D (as it were) \u2013 isn\u2019t it? Yes: 1,000-2,000.\r",
      u"  leading spaces and trailing  \r",
      u"cell text\u0007",
      u"cell text \u0007",
      u"- a dash -5 and a-b and a -b!x ?a )b (",
      u"",
      u"\r",
  };
  for (const auto& t : prose) {
    std::vector<char> plain;
    if (!PlainBreakOpportunities(t, plain)) continue;  // "(" is not a class of the rules
    EXPECT_EQ(plain, IcuBreakOpportunities(t)) << Show(t);
  }
  // Every class the rules cover, in random order, with and without a closing mark.
  const std::u16string alphabet =
      u"aZ\u00E9\u00DF#&*@=<>09 .,:;!?'\"\u201C\u201D\u2018\u2019)]-\u2013\u2014\u2026\u00A9";
  std::mt19937 rng(14);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1), length(1, 12);
  int answered = 0;
  for (int i = 0; i < 20000; ++i) {
    std::u16string t;
    for (std::size_t n = length(rng); n > 0; --n) t += alphabet[pick(rng)];
    if (i % 3 == 1) t += u'\r';
    if (i % 3 == 2) t += u'\u0007';
    std::vector<char> plain;
    if (!PlainBreakOpportunities(t, plain)) continue;
    ++answered;
    ASSERT_EQ(plain, IcuBreakOpportunities(t)) << Show(t);
  }
  // Not vacuous: most random texts are answered by the rules.
  EXPECT_GT(answered, 10000);
}

TEST(LineBreaksTest, OtherTextGoesToIcu) {
  std::vector<char> out;
  for (const std::u16string t : {u"a/b", u"(a)", u"a\tb", u"\u4E2D\u6587", u"a\rb", u"\u00ADx", u"a\u00A0b"})
    EXPECT_FALSE(PlainBreakOpportunities(t, out)) << Show(t);
  BreakOpportunities(u"a/b c", out);
  EXPECT_EQ(out, IcuBreakOpportunities(u"a/b c"));
}

}  // namespace
}  // namespace engine::layout
