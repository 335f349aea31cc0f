#pragma once
// UTF-8 <-> UTF-16 for story text (positions count UTF-16 code units, as Word counts them).

#include <string>
#include <string_view>

namespace engine::model {

// Malformed UTF-8 bytes become U+FFFD each.
std::u16string Utf8ToUtf16(std::string_view s);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view s);
// Appends the code point `c` to `out` in UTF-8.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace engine::model
