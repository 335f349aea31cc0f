#pragma once
// UTF-8 <-> UTF-16 for story text (positions count UTF-16 code units, as Word counts them), over
// ICU's utf8.h and utf16.h: the one place the program converts between the two.

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::model {

// Malformed UTF-8 bytes become U+FFFD each.
std::u16string Utf8ToUtf16(std::string_view s);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view s);
// Appends the code point `c` to `out` in UTF-8.
void AppendUtf8(std::string& out, char32_t c);
// Appends the code point `c` to `out` in UTF-16 (a surrogate pair beyond the BMP).
void AppendUtf16(std::u16string& out, char32_t c);

// The code point that starts at `i` in `s` (i < s.size()); `i` moves past it. A surrogate pair
// is one code point; an unpaired surrogate is U+FFFD.
char32_t NextCodePoint(std::u16string_view s, std::size_t& i);
// The same in UTF-8: a byte that starts no well-formed sequence is one byte long, and
// `malformed` (U+FFFD unless said otherwise).
char32_t NextCodePoint(std::string_view s, std::size_t& i, char32_t malformed = 0xFFFD);
// Offset of the first byte of `s` that is not well-formed UTF-8 (overlong forms, surrogates and
// code points beyond U+10FFFF are not), or npos.
std::size_t InvalidUtf8(std::string_view s);

}  // namespace engine::model
