/*
 * Turns the lines of a page into paragraph boxes, joins matching neighbours into groups, and
 * paints each group as one frame. Collect has to run first for every page, since both drawing
 * passes only read the groups it leaves. They are separate so that the text can be drawn between
 * shading and borders.
 */
#include "engine/render/paragraph_frames.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/render/borders.h"
#include "engine/render/rules.h"

namespace engine::render {

namespace {

struct Frame {
  Line top, left, bottom, right, between;
};

Frame FrameOf(const model::EffectivePara& p) {
  return {FromBorder(p.borders.top), FromBorder(p.borders.left), FromBorder(p.borders.bottom),
          FromBorder(p.borders.right), FromBorder(p.borders.between)};
}

// A between-border alone is enough to count, even though it shows only once a group has two
// paragraphs.
bool HasBorderOrShading(const model::EffectivePara& p) {
  const model::ParaBorders& b = p.borders;
  for (const auto* l : {&b.top, &b.left, &b.bottom, &b.right, &b.between})
    if (FromBorder(*l).present) return true;
  return p.shading.has_value();
}

}  // namespace

void ParagraphFrames::Collect(const layout::LaidOutPage& page, const std::vector<bool>& from_main, Source& src) {
  groups_.clear();
  std::vector<ParaBox> boxes;
  for (std::size_t i = 0; i < page.lines.size(); ++i) {
    const layout::LaidOutLine& line = page.lines[i];
    if (!from_main[i] || line.source.end <= line.source.start) continue;
    const ParaInfo info = src.Paragraph(line.source.start);
    if (!info.eff || !HasBorderOrShading(*info.eff)) continue;
    bool first_line = line.source.start == info.span.start;
    // Takes the first-line indent back out, so that the box starts at the paragraph's own edge: x
    // = 1720 with an indent of 720 gives 1000, and x = 640 with a hanging -360 gives 1000 too.
    double left = line.x - (first_line ? info.eff->ind_first_line : 0);
    double right = line.x + line.width;
    // Only the latest box is compared, so a paragraph's lines must follow one another. Its top
    // stays that of the first line met.
    if (!boxes.empty() && boxes.back().info.span.start == info.span.start) {
      ParaBox& b = boxes.back();
      b.left = std::min(b.left, left);
      b.right = std::max(b.right, right);
      b.bottom = std::max(b.bottom, line.y + line.height);
      continue;
    }
    boxes.push_back({info, left, right, line.y, line.y + line.height, line.column, line.table_depth});
  }
  for (const ParaBox& b : boxes) {
    if (!groups_.empty()) {
      const ParaBox& prev = groups_.back().paras.back();
      // Paragraphs without borders or shading have no box, so one standing between two others
      // breaks the adjacency and splits the frame.
      bool adjacent = prev.info.span.end == b.info.span.start;
      // Shading is not compared, so differently shaded paragraphs can share a frame. Edges may
      // differ by less than one twip from those of the previous paragraph.
      if (adjacent && prev.column == b.column && prev.depth == b.depth &&
          prev.info.eff->borders == b.info.eff->borders && std::abs(prev.left - b.left) < 1 &&
          std::abs(prev.right - b.right) < 1) {
        groups_.back().paras.push_back(b);
        continue;
      }
    }
    groups_.push_back({{b}});
  }
}

void ParagraphFrames::DrawShading(cairo_t* cr) const {
  for (const BoxGroup& g : groups_) {
    // The first paragraph's borders stand for the whole group, as joining required them to be
    // equal.
    Frame f = FrameOf(*g.paras.front().info.eff);
    for (std::size_t i = 0; i < g.paras.size(); ++i) {
      const ParaBox& b = g.paras[i];
      std::optional<std::uint32_t> rgb = ShadingRgb(b.info.eff->shading);
      if (!rgb) continue;
      // Border spacing widens only the group's outer ends. Boxes at 100-400 and 400-700 with a
      // spacing of 20 are filled as 80-400 and 400-720.
      double top = b.top - (i == 0 ? f.top.space : 0);
      double bottom = b.bottom + (i + 1 == g.paras.size() ? f.bottom.space : 0);
      cairo_save(cr);
      SetRgb(cr, *rgb);
      cairo_rectangle(cr, b.left - f.left.space, top, b.right - b.left + f.left.space + f.right.space, bottom - top);
      cairo_fill(cr);
      cairo_restore(cr);
    }
  }
}

void ParagraphFrames::DrawBorders(cairo_t* cr) const {
  for (const BoxGroup& g : groups_) {
    Frame f = FrameOf(*g.paras.front().info.eff);
    const ParaBox& first = g.paras.front();
    const ParaBox& last = g.paras.back();
    // Lines run half their width beyond the spacing: a left edge at 1000 with space 80 and width
    // 10 gives 915.
    double left = first.left - f.left.space - f.left.width / 2;
    double right = first.right + f.right.space + f.right.width / 2;
    double top = first.top - f.top.space - f.top.width / 2;
    double bottom = last.bottom + f.bottom.space + f.bottom.width / 2;
    StrokeBorder(cr, f.top, left, top, right, top);
    StrokeBorder(cr, f.bottom, left, bottom, right, bottom);
    StrokeBorder(cr, f.left, left, top, left, bottom);
    StrokeBorder(cr, f.right, right, top, right, bottom);
    for (std::size_t i = 0; i + 1 < g.paras.size(); ++i) {
      // Halfway across the gap: a bottom at 400 and a next top at 440 put the line at 420.
      double y = (g.paras[i].bottom + g.paras[i + 1].top) / 2;
      StrokeBorder(cr, f.between, left, y, right, y);
    }
  }
}

}  // namespace engine::render
