/*
 * Strokes the lines under and through one run on the cairo context. The entry function scales the
 * font's em-relative metrics to page units and leaves the underline's shape to a switch over its
 * kind, with helpers for dashes, waves and word-only lines. One cairo save and restore wraps the
 * whole, so dash patterns, caps and widths end with the run.
 */
#include "engine/render/decorations.h"

#include <algorithm>

#include "engine/render/rules.h"

namespace engine::render {

namespace {

using model::Pos;
using model::Underline;

void DashedLine(cairo_t* cr, double x0, double x1, double y, double t, double on, double off) {
  double dash[] = {on, off};
  cairo_set_dash(cr, dash, 2, 0);
  HLine(cr, x0, x1, y, t);
}

void WavyLine(cairo_t* cr, double x0, double x1, double y, double t) {
  double step = t * 3;
  cairo_move_to(cr, x0, y);
  bool up = true;
  // Running to x1 + step lets the last point overshoot, and the clamp brings it back to x1. From 0
  // to 70 with t = 10 the points fall at 30, 60 and 70.
  for (double x = x0 + step; x < x1 + step; x += step, up = !up) cairo_line_to(cr, std::min(x, x1), y + (up ? -t : t));
  cairo_set_line_width(cr, t * 0.8);
  cairo_stroke(cr);
}

// Under the glyphs only, not under spaces.
void WordsLine(cairo_t* cr, const layout::GlyphRun& run, double y, double t) {
  for (const layout::Glyph& g : run.glyphs) {
    // A glyph whose source lies outside the run's text counts as no space and gets its line.
    Pos off = g.source - run.source.start;
    bool space = off >= 0 && off < static_cast<Pos>(run.text.size()) &&
                 (run.text[off] == u' ' || run.text[off] == u'\t' || run.text[off] == 0xA0);
    if (!space) HLine(cr, g.x, g.x + g.advance, y, t);
  }
}

// The underline of kind `u` at y with thickness t.
void DrawUnderline(cairo_t* cr, const layout::GlyphRun& run, Underline u, double y, double t) {
  double x0 = run.x, x1 = run.x + run.width;
  switch (u) {
    case Underline::None: break;
    case Underline::Double:
    case Underline::WavyDouble:
      // With t = 10 the two lines lie 20 apart, each 8 thick.
      HLine(cr, x0, x1, y - t * 0.5, t * 0.8);
      HLine(cr, x0, x1, y + t * 1.5, t * 0.8);
      break;
    case Underline::Thick:
    case Underline::DottedHeavy:
    case Underline::DashedHeavy:
    case Underline::DashLongHeavy:
    case Underline::DashDotHeavy:
    case Underline::DashDotDotHeavy:
    case Underline::WavyHeavy:
      // The heavy kinds give up their pattern for one solid line of double thickness.
      HLine(cr, x0, x1, y + t / 2, t * 2);
      break;
    case Underline::Dotted: DashedLine(cr, x0, x1, y, t, t, t); break;
    case Underline::Dash:
    case Underline::DashLong:
    case Underline::DotDash:
    case Underline::DotDotDash: DashedLine(cr, x0, x1, y, t, t * 4, t * 2); break;
    case Underline::Wave: WavyLine(cr, x0, x1, y, t); break;
    case Underline::Words: WordsLine(cr, run, y, t); break;
    case Underline::Single: HLine(cr, x0, x1, y, t); break;
  }
}

}  // namespace

void DrawDecorations(cairo_t* cr, const layout::GlyphRun& run, const RunStyle& st, const FontMetrics& m,
                     double size) {
  if (run.width <= 0) return;
  double x0 = run.x, x1 = run.x + run.width;
  cairo_save(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  double t = std::max(m.underline_thickness * size, 10.0);  // at least half a point
  double uy = run.baseline - m.underline_pos * size + t / 2;
  DrawUnderline(cr, run, st.underline, uy, t);
  double st_t = std::max(m.strike_thickness * size, 10.0);
  double sy = run.baseline - m.strike_pos * size + st_t / 2;
  if (st.strike) HLine(cr, x0, x1, sy, st_t);
  if (st.dstrike) {
    HLine(cr, x0, x1, sy - st_t, st_t * 0.8);
    HLine(cr, x0, x1, sy + st_t, st_t * 0.8);
  }
  cairo_restore(cr);
}

}  // namespace engine::render
