#pragma once
// Private to render: one laid-out page drawn in twips on a cairo context, in the order that
// keeps each layer visible: shading, highlighting, text with its links, pictures and lines,
// then paragraph and cell borders and the bars beside changed lines.

#include <cairo.h>

#include <string>
#include <vector>

#include "engine/layout/laid_out.h"
#include "engine/render/font_faces.h"
#include "engine/render/glyph_runs.h"
#include "engine/render/paragraph_frames.h"
#include "engine/render/revision_marks.h"
#include "engine/render/source.h"
#include "engine/render/table_cells.h"

namespace engine::render {

class PageDrawer {
 public:
  PageDrawer(cairo_t* cr, Source& src, FontFaces& fonts, const RevisionMarks& marks)
      : cr_(cr), src_(src), fonts_(fonts), marks_(marks), batch_(cr) {}

  void Draw(const layout::LaidOutPage& page);

 private:
  void DrawLines(const layout::LaidOutPage& page);
  void DrawBackground(const layout::LaidOutLine& line, const layout::GlyphRun& run, bool from_main);
  void DrawRun(const layout::GlyphRun& run, bool from_main);
  // The target of an external hyperlink the run lies in, or null.
  const std::string* LinkOf(const layout::GlyphRun& run) const;

  cairo_t* cr_;
  Source& src_;
  FontFaces& fonts_;
  const RevisionMarks& marks_;
  std::vector<bool> from_main_;
  ParagraphFrames frames_;
  TableCells cells_;
  GlyphBatch batch_;
};

}  // namespace engine::render
