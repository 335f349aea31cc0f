#pragma once
// Private to render: how a glyph run looks once the revision marks are applied (colour,
// emphasis, strike-through, hidden or replaced deleted text), and the bars beside changed lines.

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "engine/layout/laid_out.h"
#include "engine/model/props.h"
#include "engine/render/revision_marks.h"
#include "engine/render/source.h"

namespace engine::render {

// Colours given to authors, in the order they first appear in the document, when a mark's
// colour is "by author".
inline constexpr std::int32_t kAuthorColors[] = {6, 2, 11, 12, 10, 14, 9, 13};

struct RunStyle {
  std::uint32_t rgb = 0;
  bool hidden = false;
  bool bold = false, italic = false;
  model::Underline underline = model::Underline::None;
  bool strike = false, dstrike = false;
  char32_t replacement = 0;  // drawn instead of hidden deleted text ('^' or '#')
};

// The run's own formatting with the mark of its revision, if any, laid over it. Runs not from
// the main story know only whether they were inserted or deleted.
RunStyle StyleOf(const layout::GlyphRun& run, bool from_main, const Source& src, const RevisionMarks& marks);

// The bar in the margin beside every line of `page` that holds a revision (`from_main` as
// Source::FromMain for each line), as the lines mark asks.
void DrawRevisionBars(cairo_t* cr, const layout::LaidOutPage& page, const std::vector<bool>& from_main,
                      const Source& src, const RevisionMarks& marks);

}  // namespace engine::render
