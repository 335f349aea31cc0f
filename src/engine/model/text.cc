/*
 * Converts between UTF-8 and UTF-16 one code point at a time, using ICU's macros. The
 * NextCodePoint functions decode and move the index, and the Append functions encode. The two
 * whole-string conversions join them, copying ASCII stretches directly. Decoding never fails:
 * malformed input yields a replacement and the index still advances, so the loops end.
 */
#include "engine/model/text.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace engine::model {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point at `i`, or a negative value for a byte that starts no well-formed sequence.
UChar32 Utf8At(std::string_view s, std::size_t& i) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data() + i);
  // Capping the window at one sequence keeps the count within int32 for a string of any length.
  const auto n = static_cast<std::int32_t>(std::min<std::size_t>(s.size() - i, U8_MAX_LENGTH));
  std::int32_t k = 0;
  UChar32 c = 0;
  U8_NEXT(p, k, n, c);
  // A malformed sequence advances one byte, whatever the macro consumed: E2 82 41 gives two
  // replacements and then 'A'.
  i += c < 0 ? 1 : static_cast<std::size_t>(k);
  return c;
}

}  // namespace

char32_t NextCodePoint(std::u16string_view s, std::size_t& i) {
  const char16_t* p = s.data() + i;
  const auto n = static_cast<std::int32_t>(std::min<std::size_t>(s.size() - i, U16_MAX_LENGTH));
  std::int32_t k = 0;
  UChar32 c = 0;
  U16_NEXT(p, k, n, c);
  i += static_cast<std::size_t>(k);
  // U16_NEXT returns an unpaired surrogate as it is, while a pair such as D83D DE00 comes back as
  // U+1F600.
  return U_IS_SURROGATE(c) ? kReplacement : static_cast<char32_t>(c);
}

char32_t NextCodePoint(std::string_view s, std::size_t& i, char32_t malformed) {
  const UChar32 c = Utf8At(s, i);
  return c < 0 ? malformed : static_cast<char32_t>(c);
}

std::size_t InvalidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {  // most of a part: no need to decode
      ++i;
      continue;
    }
    // Saved because Utf8At moves `i` past the bad byte.
    const std::size_t at = i;
    if (Utf8At(s, i) < 0) return at;
  }
  return std::string_view::npos;
}

// Both conversions copy a stretch of ASCII as it is and decode only what lies beyond it.
std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  // Enough for the result, since UTF-16 never needs more units than UTF-8 has bytes.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t ascii = i;
    while (ascii < s.size() && static_cast<unsigned char>(s[ascii]) < 0x80) ++ascii;
    out.append(s.begin() + static_cast<std::ptrdiff_t>(i), s.begin() + static_cast<std::ptrdiff_t>(ascii));
    i = ascii;
    if (i < s.size()) AppendUtf16(out, NextCodePoint(s, i));
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  // Only a starting size: one unit can take three bytes.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t ascii = i;
    while (ascii < s.size() && s[ascii] < 0x80) ++ascii;
    out.append(s.begin() + static_cast<std::ptrdiff_t>(i), s.begin() + static_cast<std::ptrdiff_t>(ascii));
    i = ascii;
    if (i < s.size()) AppendUtf8(out, NextCodePoint(s, i));
  }
  return out;
}

// The macro does not check its argument, so `c` must be a valid code point.
void AppendUtf8(std::string& out, char32_t c) {
  std::uint8_t buf[U8_MAX_LENGTH];
  std::int32_t k = 0;
  U8_APPEND_UNSAFE(buf, k, static_cast<UChar32>(c));
  out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(k));
}

void AppendUtf16(std::u16string& out, char32_t c) {
  char16_t buf[U16_MAX_LENGTH];
  std::int32_t k = 0;
  U16_APPEND_UNSAFE(buf, k, static_cast<UChar32>(c));
  out.append(buf, static_cast<std::size_t>(k));
}

}  // namespace engine::model
