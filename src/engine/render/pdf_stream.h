#pragma once
// Private to render: a PDF drawn page by page as the pages come, its bytes handed on as cairo
// makes them, so that neither the pages nor the file are ever held whole.

#include <cairo.h>

#include <functional>
#include <memory>
#include <string_view>

#include "engine/layout/laid_out.h"
#include "engine/model/document.h"
#include "engine/render/font_faces.h"
#include "engine/render/page_drawer.h"
#include "engine/render/pdf_writer.h"
#include "engine/render/source.h"

namespace engine::render {

class PdfStream {
 public:
  // Where the bytes go; false stops the drawing (the error is the writer's to tell).
  using Output = std::function<bool(std::string_view bytes)>;
  // Called once before the first byte with the size of the first page in points; false stops.
  using Start = std::function<bool(double width_pt, double height_pt)>;

  PdfStream(const model::Document& doc, const RevisionMarks& marks, const PdfOptions& options, Output out,
            Start start = {});
  PdfStream(const PdfStream&) = delete;
  PdfStream& operator=(const PdfStream&) = delete;
  ~PdfStream();

  // Draws `page` as the next PDF page (nothing more once something failed).
  void Add(const layout::LaidOutPage& page);
  // Ends the PDF (a document of no pages gets one blank page). Empty when all went well, else
  // what cairo reports ("cannot start the PDF: ...", "cannot draw the PDF: ..."), or "" with
  // `stopped` set when the output or the start refused.
  std::string Finish(bool& stopped);

 private:
  bool Open(double width_pt, double height_pt);
  static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length);

  const model::Document& doc_;
  const RevisionMarks& marks_;
  PdfOptions options_;
  Output out_;
  Start start_;
  bool stopped_ = false;
  std::string error_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  FontFaces fonts_;
  Source src_;
  std::unique_ptr<PageDrawer> drawer_;
};

// Lays `doc` out with glyph runs, each page added to `pdf` as soon as it is laid out; with
// `overlap` (and threads to spare, engine::Jobs()) the layout runs a few pages ahead of the
// drawing, which then calls `pdf`'s output and start on a thread of its own.
void DrawLaidOut(const model::Document& doc, PdfStream& pdf, bool overlap = true);

}  // namespace engine::render
