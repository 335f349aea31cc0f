#pragma once
// Private to render: pictures of objects on the page.

#include <cairo.h>

#include "engine/layout/laid_out.h"
#include "engine/model/attributes.h"

namespace engine::render {

// Draws the picture of `obj` in the box of `run` (its baseline at the picture's bottom). A
// picture that is not a PNG or JPEG image keeps its place as a grey frame.
void DrawPicture(cairo_t* cr, const layout::GlyphRun& run, const model::ObjectData& obj);

}  // namespace engine::render
