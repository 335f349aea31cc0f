// Laying a document out for drawing: kept apart from the drawing itself so that code which
// brings its own pages does not need the layout.
#include "engine/layout/text_layout.h"
#include "engine/render/pdf_writer.h"

namespace engine::render {

int WritePdf(const model::Document& doc, const RevisionMarks& marks, const std::string& path,
             const PdfOptions& options) {
  layout::TextLayout layout({.glyphs = true});
  layout.Rebuild(doc);
  WritePdf(doc, layout.Pages(), marks, path, options);
  return static_cast<int>(layout.Pages().size());
}

}  // namespace engine::render
