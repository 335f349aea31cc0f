#pragma once
// Private to render: straight lines on the page in twips: border lines in their styles, and the
// plain horizontal strokes of underlines and strike-throughs.

#include <cairo.h>

#include <cstdint>

#include "engine/render/borders.h"

namespace engine::render {

void SetRgb(cairo_t* cr, std::uint32_t rgb);

// A border line from (x0, y0) to (x1, y1), horizontal or vertical, centred on that segment.
// Draws nothing for an absent line.
void StrokeBorder(cairo_t* cr, const Line& l, double x0, double y0, double x1, double y1);

// A horizontal stroke from x0 to x1 at y, in the current source and dash.
void HLine(cairo_t* cr, double x0, double x1, double y, double width);

}  // namespace engine::render
