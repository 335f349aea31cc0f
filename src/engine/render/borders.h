#pragma once
// Private to render: border lines as the drawing needs them (style, width, distance, colour in
// twips and RGB), from the model's paragraph, table and cell borders.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "engine/model/props.h"

namespace engine::render {

struct Line {
  bool present = false;
  std::string style;  // "single", "double", "thick", "dotted", "dashed", ...
  double width = 0;   // twips
  double space = 0;   // twips between the line and the text
  std::uint32_t rgb = 0;
};

// The colour a paragraph's or cell's shading fills with: the pattern colour of a solid one,
// else the fill; none for nil or an automatic fill.
std::optional<std::uint32_t> ShadingRgb(const std::optional<model::Shading>& sh);

// A paragraph border; absent for none, nil or no style.
Line FromBorder(const std::optional<model::BorderLine>& b);

// 0xRRGGBB of a hex colour ("FF0000"); `fallback` for "", "auto" or anything that is not hex.
std::uint32_t ParseHex(const char* s, std::uint32_t fallback);

// The borders of a table or a cell, by edge name ("top", "left", "insideH", ...).
struct EdgeSet {
  std::map<std::string, Line> edges;
  std::optional<Line> Get(const std::string& name) const;
};

// The sides that `b` states; a side of no stated width is half a point wide.
EdgeSet EdgesOf(const model::TableBorders& b);

}  // namespace engine::render
