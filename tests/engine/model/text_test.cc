// UTF-8 and UTF-16 conversion: well-formed text round-trips, malformed input becomes U+FFFD.

#include "engine/model/text.h"

#include <gtest/gtest.h>

#include <string>

namespace engine::model {
namespace {

// Runs literal byte strings through Utf8ToUtf16 and Utf16ToUtf8, then steps through strings with
// NextCodePoint and searches them with InvalidUtf8. Malformed UTF-8 yields one U+FFFD for each
// byte, so F4 90 80 80 gives four.
TEST(Text, ConvertsBothWaysAndReplacesWhatIsMalformed) {
  struct Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"ascii and the BMP", "a\xC3\xA9\xE2\x82\xAC", u"a\u00E9\u20AC"},
      {"beyond the BMP: a surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"a truncated sequence: one U+FFFD a byte", "\xE2\x82" "A", u"\uFFFD\uFFFDA"},
      {"an overlong form", "\xC0\x80", u"\uFFFD\uFFFD"},
      {"an encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.name;
  EXPECT_EQ(Utf16ToUtf8(u"a\u00E9\U0001F600"), "a\xC3\xA9\xF0\x9F\x98\x80");
  // A universal character name may not name a surrogate, so the lone D800 is built as a char16_t.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx") << "an unpaired surrogate";
}

TEST(Text, StepsByCodePointAndFindsTheFirstMalformedByte) {
  const std::u16string s = u"a\U0001F600b";
  std::size_t i = 0;
  EXPECT_EQ(NextCodePoint(s, i), U'a');
  EXPECT_EQ(NextCodePoint(s, i), U'\U0001F600');
  EXPECT_EQ(i, 3u);
  EXPECT_EQ(NextCodePoint(s, i), U'b');
  const std::string bad = "ok\xC3(";
  i = 2;
  // 0x110000 is one past the last code point, so no decoded character can equal it. The index
  // moves over C3 alone and leaves the bracket to be read.
  EXPECT_EQ(NextCodePoint(bad, i, 0x110000), char32_t(0x110000));
  EXPECT_EQ(i, 3u);
  EXPECT_EQ(InvalidUtf8(bad), 2u);
  EXPECT_EQ(InvalidUtf8("caf\xC3\xA9"), std::string_view::npos);
}

}  // namespace
}  // namespace engine::model
