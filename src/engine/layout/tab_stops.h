#pragma once
// Where a tab goes. Internal to src/engine/layout.

#include "engine/model/resolve.h"

namespace engine::layout {

struct TabStop {
  double pos = 0;  // twips from the line box's left edge
  model::TabAlign align = model::TabAlign::Left;
};

// The stop a tab at `x` goes to: the paragraph's next stop, the hanging indent on the first
// line, then the next default stop (every `tab_default`). The tab after a list label
// (`label_level`, else null) goes to the level's own stop, even where the paragraph clears it.
TabStop NextTabStop(const model::EffectivePara& ep, const model::NumberingLevel* label_level, double x, bool first_line,
                    double tab_default);

}  // namespace engine::layout
