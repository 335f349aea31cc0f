#pragma once
// Embedded font parts: the font table elements that name them, and
// the key that obfuscates an embedded font part: a GUID whose 16 bytes, taken from the last
// hex pair of its text to the first, are XORed onto the first 32 bytes of the font file
// (bytes 0-15 and again 16-31). Applying the key twice gives the bytes back.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace engine::ooxml {

// The font table's elements that name a family's embedded faces, each with its style; a face of
// style (bold, italic) stands at index bold + 2 * italic.
struct EmbedElement {
  const char* name;
  bool bold, italic;
};
inline constexpr EmbedElement kEmbedElements[] = {
    {"w:embedRegular", false, false},
    {"w:embedBold", true, false},
    {"w:embedItalic", false, true},
    {"w:embedBoldItalic", true, true},
};

using FontKey = std::array<unsigned char, 16>;

// The key of "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hex digits of either case, the braces
// optional); nullopt for text of any other form.
std::optional<FontKey> ParseFontKey(std::string_view guid);
// The key as a font table writes it, braces and upper-case digits.
std::string FontKeyText(const FontKey& key);
// XORs the key onto the first 32 bytes of `data` (fewer when it is shorter).
void ApplyFontKey(std::string& data, const FontKey& key);

}  // namespace engine::ooxml
