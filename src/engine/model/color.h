#pragma once
// A colour as a document states it.

#include <cstdint>
#include <string>

namespace engine::model {

struct Color {
  bool automatic = false;   // "auto"
  std::uint32_t rgb = 0;    // 0xRRGGBB when not automatic
  std::string theme_color;  // w:themeColor, kept for writing
  friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace engine::model
