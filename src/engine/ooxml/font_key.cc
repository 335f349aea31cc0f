/*
 * Turns an embedded font's GUID text into a 16-byte key and back, storing the first hex pair in
 * the last byte both ways, and XORs that key onto the start of the font data.
 */
#include "engine/ooxml/font_key.h"

namespace engine::ooxml {

namespace {

constexpr std::size_t kDashes[] = {8, 13, 18, 23};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<FontKey> ParseFontKey(std::string_view guid) {
  if (guid.size() == 38 && guid.front() == '{' && guid.back() == '}') guid = guid.substr(1, 36);
  if (guid.size() != 36) return std::nullopt;
  std::string digits;
  for (std::size_t i = 0; i < guid.size(); ++i) {
    bool dash_here = false;
    for (std::size_t d : kDashes) dash_here = dash_here || d == i;
    if (dash_here) {
      if (guid[i] != '-') return std::nullopt;
    } else if (HexValue(guid[i]) < 0) {
      return std::nullopt;
    } else {
      digits += guid[i];
    }
  }
  // The checks above leave exactly 32 hex digits, so digits[2 * i + 1] stays in range. Text
  // starting with "1F" gives key[15] = 1 * 16 + 15 = 31.
  FontKey key{};
  for (std::size_t i = 0; i < 16; ++i)
    key[15 - i] = static_cast<unsigned char>(HexValue(digits[2 * i]) * 16 + HexValue(digits[2 * i + 1]));
  return key;
}

std::string FontKeyText(const FontKey& key) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "{";
  for (std::size_t i = 0; i < 16; ++i) {
    // The size counts the opening brace and earlier dashes: 1 + 8 = 9, then 9 + 1 + 4 = 14.
    if (out.size() == 9 || out.size() == 14 || out.size() == 19 || out.size() == 24) out += '-';
    unsigned char b = key[15 - i];
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out + "}";
}

void ApplyFontKey(std::string& data, const FontKey& key) {
  for (std::size_t i = 0; i < data.size() && i < 32; ++i) data[i] = static_cast<char>(data[i] ^ key[i % 16]);
}

}  // namespace engine::ooxml
