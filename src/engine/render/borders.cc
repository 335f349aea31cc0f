/*
 * Turns the model's optional border and shading properties into plain drawing values. Each table
 * side goes through the same conversion as a paragraph border, so both share one rule for width
 * and visibility. EdgeSet keeps a side stated as "none" as an entry whose line is not present,
 * while an unstated side has no entry.
 */
#include "engine/render/borders.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace engine::render {

Line FromBorder(const std::optional<model::BorderLine>& b) {
  Line l;
  if (!b || b->style == "none" || b->style == "nil" || b->style.empty()) return l;
  l.present = true;
  l.style = b->style;
  // Sizes are eighths of a point and a point is 20 twips: size 4 gives 10 twips, and sizes below 2
  // are drawn as 2, 5 twips.
  l.width = std::max(b->size, 2) * 20.0 / 8.0;
  l.space = b->space * 20.0;
  l.rgb = b->color.automatic ? 0 : b->color.rgb;
  return l;
}

std::uint32_t ParseHex(const char* s, std::uint32_t fallback) {
  if (s == nullptr || *s == 0 || std::strcmp(s, "auto") == 0) return fallback;
  char* end = nullptr;
  unsigned long v = std::strtoul(s, &end, 16);
  return (end && *end == 0) ? static_cast<std::uint32_t>(v) : fallback;
}

std::optional<std::uint32_t> ShadingRgb(const std::optional<model::Shading>& sh) {
  if (!sh || sh->val == "nil") return std::nullopt;
  if (sh->val == "solid") return sh->color.automatic ? 0x000000 : sh->color.rgb;
  if (!sh->fill.automatic) return sh->fill.rgb;
  return std::nullopt;
}

std::optional<Line> EdgeSet::Get(const std::string& name) const {
  auto it = edges.find(name);
  if (it == edges.end()) return std::nullopt;
  return it->second;
}

EdgeSet EdgesOf(const model::TableBorders& b) {
  EdgeSet set;
  const std::pair<const char*, const std::optional<model::BorderLine>*> sides[] = {
      {"top", &b.top},           {"left", &b.left},           {"bottom", &b.bottom},
      {"right", &b.right},       {"insideH", &b.inside_h},    {"insideV", &b.inside_v}};
  for (const auto& [name, line] : sides) {
    if (!*line) continue;
    model::BorderLine stated = **line;
    // Must come before FromBorder, whose minimum would make a zero size 5 twips instead of 10.
    if (stated.size == 0) stated.size = 4;
    set.edges[name] = FromBorder(stated);
  }
  return set;
}

}  // namespace engine::render
