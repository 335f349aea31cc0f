#include "engine/render/revision_marks.h"

namespace engine::render {

std::uint32_t ColorIndexRgb(std::int32_t index, std::uint32_t fallback) {
  static constexpr std::uint32_t kTable[] = {
      0x000000,  // 1 black
      0x0000FF,  // 2 blue
      0x00FFFF,  // 3 turquoise
      0x00FF00,  // 4 bright green
      0xFF00FF,  // 5 pink
      0xFF0000,  // 6 red
      0xFFFF00,  // 7 yellow
      0xFFFFFF,  // 8 white
      0x000080,  // 9 dark blue
      0x008080,  // 10 teal
      0x008000,  // 11 green
      0x800080,  // 12 violet
      0x800000,  // 13 dark red
      0x808000,  // 14 dark yellow
      0x808080,  // 15 gray 50%
      0xC0C0C0,  // 16 gray 25%
  };
  if (index >= 1 && index <= 16) return kTable[index - 1];
  return fallback;
}

}  // namespace engine::render
