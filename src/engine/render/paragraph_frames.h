#pragma once
// Private to render: the borders and shading of paragraphs on one page. Consecutive paragraphs
// with the same borders and edges share one frame, with the between-border inside it.

#include <cairo.h>

#include <vector>

#include "engine/layout/laid_out.h"
#include "engine/render/source.h"

namespace engine::render {

class ParagraphFrames {
 public:
  // Gathers the boxes of the page's paragraphs that have borders or shading (`from_main` as
  // Source::FromMain for each line).
  void Collect(const layout::LaidOutPage& page, const std::vector<bool>& from_main, Source& src);
  // The shading, behind the text.
  void DrawShading(cairo_t* cr) const;
  // The border lines, over the text.
  void DrawBorders(cairo_t* cr) const;

 private:
  struct ParaBox {
    ParaInfo info;
    double left = 0, right = 0, top = 0, bottom = 0;
    int column = 0, depth = 0;
  };
  struct BoxGroup {
    std::vector<ParaBox> paras;
  };

  std::vector<BoxGroup> groups_;
};

}  // namespace engine::render
