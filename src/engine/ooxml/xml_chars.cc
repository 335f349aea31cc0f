#include "engine/ooxml/xml_chars.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::ooxml {

namespace {

bool IsXmlChar(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// At `i` in well-formed UTF-8: the length of what is not an XML character there (a raw control
// character, U+FFFE or U+FFFF, or a character reference to any of them or to a surrogate), or 0.
std::size_t NonXmlCharAt(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD ? 0 : 1;
  if (c == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
      (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xBE)
    return 3;
  if (c != '&' || i + 2 >= s.size() || s[i + 1] != '#') return 0;
  const bool hex = s[i + 2] == 'x';
  std::size_t j = i + (hex ? 3 : 2);
  std::uint64_t v = 0;
  const std::size_t digits_from = j;
  for (; j < s.size() && j - digits_from < 12; ++j) {
    const char d = s[j];
    int digit = -1;
    if (d >= '0' && d <= '9') digit = d - '0';
    else if (hex && d >= 'a' && d <= 'f') digit = d - 'a' + 10;
    else if (hex && d >= 'A' && d <= 'F') digit = d - 'A' + 10;
    if (digit < 0) break;
    v = v * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
  }
  if (j == digits_from || j >= s.size() || s[j] != ';') return 0;  // not a reference: pugixml judges it
  return v > 0x10FFFF || !IsXmlChar(static_cast<std::uint32_t>(v)) ? j + 1 - i : 0;
}

// Whether the byte can begin what NonXmlCharAt finds: a control character, the lead byte of
// U+FFFE and U+FFFF, or a character reference. Most bytes of a part cannot, and are passed
// over without a closer look.
bool MayBeginNonXmlChar(unsigned char c) { return c < 0x20 || c == '&' || c == 0xEF; }

// The offset of the first non-XML character at or after `i`, or the text's size.
std::size_t NextNonXmlChar(std::string_view s, std::size_t i) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  auto has_zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  while (i < n) {
    // Eight bytes at a time while none of them is below 0x20, '&' or 0xEF.
    if (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      if (!((w - kOnes * 0x20) & ~w & kHigh) && !has_zero(w ^ (kOnes * '&')) && !has_zero(w ^ (kOnes * 0xEF))) {
        i += 8;
        continue;
      }
    }
    for (const std::size_t stop = std::min(n, i + 8); i < stop; ++i)
      if (MayBeginNonXmlChar(p[i]) && NonXmlCharAt(s, i) != 0) return i;
  }
  return n;
}

}  // namespace

std::size_t DropNonXmlChars(std::string& text) {
  std::size_t i = NextNonXmlChar(text, 0);
  if (i == text.size()) return 0;
  std::string out;
  out.reserve(text.size());
  std::size_t dropped = 0, from = 0;
  // `i` stands on a non-XML character, or at the end: what lies between is copied in one go.
  while (i < text.size()) {
    out.append(text, from, i - from);
    i += NonXmlCharAt(text, i);
    ++dropped;
    from = i;
    i = NextNonXmlChar(text, i);
  }
  out.append(text, from, std::string::npos);
  text = std::move(out);
  return dropped;
}

std::size_t MakeValidXmlText(std::string& bytes) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int32_t>(bytes.size());
  std::int32_t i = 0;
  std::size_t replaced = 0;
  std::string out;
  bool copying = false;
  while (i < length) {
    const std::int32_t at = i;
    UChar32 c = 0;
    U8_NEXT(s, i, length, c);
    if (c < 0) {
      if (!copying) {
        out.assign(bytes, 0, static_cast<std::size_t>(at));
        copying = true;
      }
      out += "\xEF\xBF\xBD";
      ++replaced;
    } else if (copying) {
      out.append(bytes, static_cast<std::size_t>(at), static_cast<std::size_t>(i - at));
    }
  }
  if (copying) bytes = std::move(out);
  return replaced + DropNonXmlChars(bytes);
}

bool IsValidXmlText(std::string_view bytes) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int32_t>(bytes.size());
  for (std::int32_t i = 0; i < length;) {
    // Printable ASCII but '&', most of any text, is valid as it stands: sixteen bytes a step
    // (a byte of 0x80 or more compares as negative, below 0x20).
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi8(0x20 - 1), amp = _mm_set1_epi8('&');
    while (i + 16 <= length) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      if (_mm_movemask_epi8(_mm_andnot_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpgt_epi8(v, below))) != 0xFFFF) break;
      i += 16;
    }
    if (i == length) break;
#endif
    if (s[i] >= 0x20 && s[i] < 0x80 && s[i] != '&') {
      ++i;
      continue;
    }
    const std::int32_t at = i;
    UChar32 c = 0;
    U8_NEXT(s, i, length, c);
    if (c < 0 || NonXmlCharAt(bytes, static_cast<std::size_t>(at)) != 0) return false;
  }
  return true;
}

}  // namespace engine::ooxml
