#pragma once
// Private to render: straight lines on the page in twips: border lines in their styles, and the
// plain horizontal strokes of underlines and strike-throughs.

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "engine/render/borders.h"

namespace engine::render {

void SetRgb(cairo_t* cr, std::uint32_t rgb);

// A border line from (x0, y0) to (x1, y1), horizontal or vertical, centred on that segment.
// Draws nothing for an absent line.
void StrokeBorder(cairo_t* cr, const Line& l, double x0, double y0, double x1, double y1);

// A horizontal stroke from x0 to x1 at y, in the current source and dash.
void HLine(cairo_t* cr, double x0, double x1, double y, double width);

// Solid, butt-capped horizontal strokes gathered and drawn together: a stroke that carries on
// one gathered before (same y, width and colour, starting where that one ends) lengthens it, so
// that the underline of a line of words is one stroke rather than one per word and space.
class HLineBatch {
 public:
  explicit HLineBatch(cairo_t* cr) : cr_(cr) {}
  void Add(double x0, double x1, double y, double width, std::uint32_t rgb);
  // Draws what was gathered, in the order gathered. Call before drawing what may cover it.
  void Flush();

 private:
  struct Stroke {
    double x0, x1, y, width;
    std::uint32_t rgb;
  };
  cairo_t* cr_;
  std::vector<Stroke> strokes_;
};

}  // namespace engine::render
