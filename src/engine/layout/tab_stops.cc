/*
 * Picks a tab's target by letting each source of stops in turn replace the candidate so far, with
 * -1 meaning none yet.
 */
#include "engine/layout/tab_stops.h"

#include <cmath>

namespace engine::layout {

TabStop NextTabStop(const model::EffectivePara& ep, const model::NumberingLevel* label_level, double x, bool first_line,
                    double tab_default) {
  double stop = -1;
  model::TabAlign align = model::TabAlign::Left;
  for (const auto& t : ep.tabs) {
    if (t.align == model::TabAlign::Clear || t.align == model::TabAlign::Bar) continue;
    // The first match wins, so the tabs must ascend; a stop within half a twip of x counts as
    // reached.
    if (t.pos > x + 0.5) {
      stop = t.pos;
      align = t.align;
      break;
    }
  }
  const double left = ep.ind_left;
  if (first_line && ep.ind_first_line < 0 && left > x + 0.5 && (stop < 0 || left < stop)) {
    stop = left;
    align = model::TabAlign::Left;
  }
  if (label_level) {
    for (const auto& t : label_level->ppr.tabs) {
      if (t.align == model::TabAlign::Clear || t.pos <= x + 0.5) continue;
      // A nearer level stop wins, and any level stop displaces a candidate that is not
      // left-aligned.
      if (stop < 0 || t.pos < stop || align != model::TabAlign::Left) {
        stop = t.pos;
        align = model::TabAlign::Left;
      }
      break;
    }
  }
  // With a default of 720, x = 720 gives 1440; the 1e-6 keeps rounding just under a multiple from
  // returning that same stop.
  if (stop < 0) stop = (std::floor(x / tab_default + 1e-6) + 1) * tab_default;
  return {stop, align};
}

}  // namespace engine::layout
