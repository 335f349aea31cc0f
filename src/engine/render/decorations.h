#pragma once
// Private to render: the underline, strike-through and double strike-through of a run.

#include <cairo.h>

#include "engine/layout/laid_out.h"
#include "engine/render/font_faces.h"
#include "engine/render/revision_style.h"

namespace engine::render {

// The lines `st` asks for under and through `run`, at the positions and thicknesses of the
// font (`m`) at `size` twips, at least half a point thick, in the current source colour.
void DrawDecorations(cairo_t* cr, const layout::GlyphRun& run, const RunStyle& st, const FontMetrics& m,
                     double size);

}  // namespace engine::render
