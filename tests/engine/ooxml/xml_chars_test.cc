// What XML does not allow, found in the text of a part: dropped when reading, refused when writing.

#include "engine/ooxml/xml_chars.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char* name;
  std::string text;
  std::string kept;  // the text once what XML does not allow is dropped
  std::size_t dropped;
};

const Case kCases[] = {
    {"Plain", "plain &amp; &#x41; text\twith\nends\r", "plain &amp; &#x41; text\twith\nends\r", 0},
    {"RawControlCharacters", std::string("a\x01" "b\x1F" "c\x00", 6) + "d", "abcd", 3},
    {"References", "a&#1;b&#x1f;c&#xFFFE;d&#65535;e&#xD800;f&#x110000;g", "abcdefg", 6},
    {"RawNonCharacters", "a\xEF\xBF\xBE" "b\xEF\xBF\xBF" "c\xEF\xBF\xBD", "abc\xEF\xBF\xBD", 2},
    {"AdjacentAtTheEnds", "\x02&#2;mid\x03\x04", "mid", 4},
    {"NotAReference", "&#; &#x; &#12 &#xZ;", "&#; &#x; &#12 &#xZ;", 0},
    // Long enough to be scanned a word at a time.
    {"InsideLongText", "abcdefghijklm\xEF\xBF\xBEnopqrst\x01uvwxyz0123&#1;456789ABCDEFGHIJ",
     "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ", 3},
    {"OtherUtf8", "caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80", 0},
};

TEST(XmlChars, DroppedWhenReadRefusedWhenWritten) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    EXPECT_EQ(engine::ooxml::DropNonXmlChars(text), c.dropped);
    EXPECT_EQ(text, c.kept);
    EXPECT_EQ(engine::ooxml::IsValidXmlText(c.text), c.dropped == 0);
    EXPECT_TRUE(engine::ooxml::IsValidXmlText(c.kept));
  }
  EXPECT_FALSE(engine::ooxml::IsValidXmlText("bad \xC3\x28 utf-8"));
}

}  // namespace
