/*
 * Sets colours and strokes straight rules on a cairo context, turning border style names into
 * offsets, dashes and widths. Styles without a case of their own come out as a single solid line.
 */
#include "engine/render/rules.h"

#include <algorithm>
#include <cmath>

namespace engine::render {

void SetRgb(cairo_t* cr, std::uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

void StrokeBorder(cairo_t* cr, const Line& l, double x0, double y0, double x1, double y1) {
  if (!l.present) return;
  cairo_save(cr);
  SetRgb(cr, l.rgb);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  double w = l.width;
  auto stroke = [&](double offset, double width) {
    // The offset has to go across the line, so the longer extent decides the direction.
    bool horizontal = std::abs(y1 - y0) < std::abs(x1 - x0);
    double dx = horizontal ? 0 : offset, dy = horizontal ? offset : 0;
    cairo_move_to(cr, x0 + dx, y0 + dy);
    cairo_line_to(cr, x1 + dx, y1 + dy);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
  };
  if (l.style == "double") {
    // At width 10 the strokes cover -15 to -5 and 5 to 15: a gap of one width, three widths in
    // all.
    stroke(-w, w);
    stroke(w, w);
  } else if (l.style == "dotted") {
    double dash[] = {w, w * 2};
    // Square caps would lengthen each dash by a full width and eat into the gaps.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_dash(cr, dash, 2, 0);
    stroke(0, w);
  } else if (l.style == "dashed" || l.style == "dashSmallGap" || l.style == "dotDash" || l.style == "dotDotDash") {
    double dash[] = {w * 4, w * 3};
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_dash(cr, dash, 2, 0);
    stroke(0, w);
  } else if (l.style == "thick") {
    stroke(0, std::max(w, 30.0));
  } else {
    stroke(0, w);
  }
  cairo_restore(cr);
}

// Draws in the caller's colour and dash, and leaves the new line width set on the context.
void HLine(cairo_t* cr, double x0, double x1, double y, double width) {
  cairo_move_to(cr, x0, y);
  cairo_line_to(cr, x1, y);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

}  // namespace engine::render
