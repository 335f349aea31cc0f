// The PDF surface and the page loop; what is drawn on each page is PageDrawer's.
#include "engine/render/pdf_writer.h"

#include <cairo-pdf.h>

#include "engine/common/atomic_file.h"
#include "engine/render/cairo_library.h"
#include "engine/render/pdf_stream.h"

namespace engine::render {

PdfStream::PdfStream(const model::Document& doc, const RevisionMarks& marks, const PdfOptions& options, Output out,
                     Start start)
    : doc_(doc), marks_(marks), options_(options), out_(std::move(out)), start_(std::move(start)), src_(doc) {}

// The drawer uses the context and the context draws on the surface, so they go in that order. If
// Finish was not reached, destroying the surface can still write through this object, whose
// members are alive until this body ends.
PdfStream::~PdfStream() {
  drawer_.reset();
  if (cr_) cairo_destroy(cr_);
  if (surface_) cairo_surface_destroy(surface_);
}

cairo_status_t PdfStream::Write(void* closure, const unsigned char* data, unsigned int length) {
  auto* self = static_cast<PdfStream*>(closure);
  // A refusal is remembered, so the output is not called again even if cairo goes on writing.
  if (self->stopped_ || !self->out_(std::string_view(reinterpret_cast<const char*>(data), length))) {
    self->stopped_ = true;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

bool PdfStream::Open(double width_pt, double height_pt) {
  // Setup is tried once. After a failed surface creation this still returns true, because the
  // surface object exists; Add is then held back by the status of the missing context.
  if (surface_ || stopped_ || !error_.empty()) return surface_ != nullptr;
  // Must precede the first cairo call. On failure the surface and context stay null, so the
  // destructor makes no cairo calls for them.
  if (std::string why; !LoadCairo(why)) {
    error_ = "cannot start the PDF: " + why;
    return false;
  }
  // Asked before the surface exists, because creating it may already produce bytes.
  if (start_ && !start_(width_pt, height_pt)) {
    stopped_ = true;
    return false;
  }
  surface_ = cairo_pdf_surface_create_for_stream(Write, this, width_pt, height_pt);
  if (cairo_status_t st = cairo_surface_status(surface_); st != CAIRO_STATUS_SUCCESS) {
    error_ = std::string("cannot start the PDF: ") + cairo_status_to_string(st);
    return false;
  }
  if (!options_.title.empty()) cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, options_.title.c_str());
  if (!options_.author.empty())
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_AUTHOR, options_.author.c_str());
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "Mirabend");
  if (!options_.creation_date.empty())
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATE_DATE, options_.creation_date.c_str());
  cr_ = cairo_create(surface_);
  drawer_ = std::make_unique<PageDrawer>(cr_, src_, fonts_, marks_);
  return true;
}

void PdfStream::Add(const layout::LaidOutPage& page) {
  // Pages are measured in twips and the PDF in points: 12240 by 15840 becomes 612 by 792.
  if (!Open(page.width / 20.0, page.height / 20.0) || cairo_status(cr_) != CAIRO_STATUS_SUCCESS) return;
  // The surface was opened with the first page's size, so each page sets its own before anything
  // is drawn on it.
  cairo_pdf_surface_set_size(surface_, page.width / 20.0, page.height / 20.0);
  // Without the save and restore the scale would build up, 1/20 on the first page and 1/400 on the
  // second.
  cairo_save(cr_);
  cairo_scale(cr_, 1.0 / 20.0, 1.0 / 20.0);  // the layout's twips
  drawer_->Draw(page);
  cairo_restore(cr_);
  cairo_show_page(cr_);
}

// Call once, after the last page. An earlier error or refusal makes Open return false, so no blank
// page is attempted then.
std::string PdfStream::Finish(bool& stopped) {
  // An empty document still makes one blank page, of Letter size.
  if (!surface_ && Open(612, 792)) cairo_show_page(cr_);
  if (surface_ && error_.empty()) {
    // The context's status is read before the context is destroyed. Finishing the surface writes
    // out the rest of the file and can itself fail, so the surface is asked afterwards.
    cairo_status_t st = cairo_status(cr_);
    drawer_.reset();
    cairo_destroy(cr_);
    cr_ = nullptr;
    cairo_surface_finish(surface_);
    if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_status(surface_);
    // A refused write also reaches cairo as an error; it is left out of the message because
    // `stopped` reports it.
    if (st != CAIRO_STATUS_SUCCESS && !stopped_) error_ = std::string("cannot draw the PDF: ") + cairo_status_to_string(st);
  }
  stopped = stopped_;
  return error_;
}

namespace {

// Draws the pages `feed` hands to its argument into a new file at `path`.
std::optional<engine::WriteError> WriteStreamed(const model::Document& doc, const RevisionMarks& marks,
                                                const std::string& path, const PdfOptions& options,
                                                const std::function<void(PdfStream&)>& feed) {
  if (auto e = engine::CheckTarget(path, options.replace_existing)) return e;
  // Declared before the PDF stream so that it outlives it: the output callback holds a reference
  // to the file.
  engine::AtomicFileWriter file(path, options.replace_existing);
  if (file.error()) return file.error();
  PdfStream pdf(doc, marks, options, [&](std::string_view bytes) { return file.Write(bytes); });
  feed(pdf);
  bool stopped = false;
  std::string error = pdf.Finish(stopped);
  // Only cairo's own failures become a Build error.
  if (!error.empty()) return engine::WriteError{path, engine::WriteStage::Build, error};
  return file.Commit();  // a failed write comes back here
}

}  // namespace

// For pages already laid out; they are drawn in the order of the vector.
std::optional<engine::WriteError> WritePdf(const model::Document& doc, const std::vector<layout::LaidOutPage>& pages,
                                           const RevisionMarks& marks, const std::string& path,
                                           const PdfOptions& options) {
  return WriteStreamed(doc, marks, path, options, [&](PdfStream& pdf) {
    for (const layout::LaidOutPage& page : pages) pdf.Add(page);
  });
}

// Lays the document out while drawing, so the pages need not all exist at once.
std::optional<engine::WriteError> WritePdf(const model::Document& doc, const RevisionMarks& marks,
                                           const std::string& path, const PdfOptions& options) {
  return WriteStreamed(doc, marks, path, options, [&](PdfStream& pdf) { DrawLaidOut(doc, pdf); });
}

}  // namespace engine::render
