// Laying a document out for drawing: kept apart from the drawing itself so that code which
// brings its own pages does not need the layout.
#include "engine/layout/text_layout.h"
#include "engine/render/pdf_stream.h"

namespace engine::render {

void DrawLaidOut(const model::Document& doc, PdfStream& pdf) {
  // Each page is drawn as soon as it is laid out and released before the next.
  layout::TextLayout layout({.glyphs = true, .page_sink = [&](const layout::LaidOutPage& page) { pdf.Add(page); }});
  layout.Rebuild(doc);
}

}  // namespace engine::render
