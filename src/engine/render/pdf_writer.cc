// The PDF surface and the page loop; what is drawn on each page is PageDrawer's.
#include "engine/render/pdf_writer.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include "engine/common/atomic_file.h"
#include "engine/render/font_faces.h"
#include "engine/render/page_drawer.h"
#include "engine/render/source.h"

namespace engine::render {

namespace {

cairo_status_t WriteToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Every page drawn on `surface`; the status of the drawing.
cairo_status_t DrawPages(cairo_surface_t* surface, const model::Document& doc,
                         const std::vector<layout::LaidOutPage>& pages, const RevisionMarks& marks) {
  FontFaces fonts;
  Source src(doc);
  cairo_t* cr = cairo_create(surface);
  PageDrawer drawer(cr, src, fonts, marks);
  if (pages.empty()) cairo_show_page(cr);  // an empty document still makes one blank page
  for (const layout::LaidOutPage& page : pages) {
    cairo_pdf_surface_set_size(surface, page.width / 20.0, page.height / 20.0);
    cairo_save(cr);
    cairo_scale(cr, 1.0 / 20.0, 1.0 / 20.0);  // the layout's twips
    drawer.Draw(page);
    cairo_restore(cr);
    cairo_show_page(cr);
  }
  cairo_status_t st = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_status(surface);
  return st;
}

}  // namespace

std::optional<engine::WriteError> DrawPdf(const model::Document& doc, const std::vector<layout::LaidOutPage>& pages,
                                          const RevisionMarks& marks, const std::string& name,
                                          const PdfOptions& options, std::string& bytes) {
  auto failed = [&](const char* what, cairo_status_t st) {
    return engine::WriteError{name, engine::WriteStage::Build, std::string(what) + cairo_status_to_string(st)};
  };
  bytes.clear();
  double w0 = pages.empty() ? 612 : pages.front().width / 20.0;
  double h0 = pages.empty() ? 792 : pages.front().height / 20.0;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(WriteToString, &bytes, w0, h0);
  if (cairo_status_t st = cairo_surface_status(surface); st != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return failed("cannot start the PDF: ", st);
  }
  if (!options.title.empty()) cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, options.title.c_str());
  if (!options.author.empty()) cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_AUTHOR, options.author.c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Mirabend");
  cairo_status_t st = DrawPages(surface, doc, pages, marks);
  cairo_surface_destroy(surface);
  if (st != CAIRO_STATUS_SUCCESS) return failed("cannot draw the PDF: ", st);
  return std::nullopt;
}

std::optional<engine::WriteError> WritePdf(const model::Document& doc, const std::vector<layout::LaidOutPage>& pages,
                                           const RevisionMarks& marks, const std::string& path,
                                           const PdfOptions& options) {
  if (auto e = engine::CheckTarget(path, options.replace_existing)) return e;
  // The PDF is built in memory and written at the end, so a failure leaves no partial file
  // behind and the message can say what went wrong with the file itself.
  std::string bytes;
  if (auto e = DrawPdf(doc, pages, marks, path, options, bytes)) return e;
  return engine::WriteFileAtomically(path, bytes, options.replace_existing);
}

}  // namespace engine::render
