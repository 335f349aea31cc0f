// Laying a document out for drawing: kept apart from the drawing itself so that code which
// brings its own pages does not need the layout.
#include "engine/layout/text_layout.h"
#include "engine/render/pdf_writer.h"

namespace engine::render {

std::optional<engine::WriteError> WritePdf(const model::Document& doc, const RevisionMarks& marks,
                                           const std::string& path, const PdfOptions& options) {
  layout::TextLayout layout({.glyphs = true});
  layout.Rebuild(doc);
  return WritePdf(doc, layout.Pages(), marks, path, options);
}

std::optional<engine::WriteError> DrawPdf(const model::Document& doc, const RevisionMarks& marks,
                                          const std::string& name, const PdfOptions& options, std::string& bytes) {
  layout::TextLayout layout({.glyphs = true});
  layout.Rebuild(doc);
  return DrawPdf(doc, layout.Pages(), marks, name, options, bytes);
}

}  // namespace engine::render
