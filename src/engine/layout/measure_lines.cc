// Measuring a paragraph: its pieces (paragraph_pieces.cc, piece_scripts.cc), then its lines
// (fill_lines.cc, tab_stops.cc, line_heights.cc).
#include "engine/layout/text_layout_impl.h"

#include "engine/layout/line_breaks.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <memory>

namespace engine::layout {

void TextLayout::Impl::MeasureInto(ParaM& m, const ParaInfo& info, double width, const WrapBand* band) {
  ++paragraphs_measured_;
  m.start = info.start;
  m.end = info.end;
  m.mark_attrs = info.mark;
  m.label = info.label;
  m.width = width;
  m.lines.clear();
  m.pieces.clear();
  m.labels.clear();
  m.positioned.clear();
  m.beside.clear();
  m.measured = true;
  m.wrapped = band != nullptr;
  const model::ParaProps* pp = info.pp;

  // The text, its break opportunities, the lines as they are filled and (when the pieces are not
  // kept) the pieces in buffers of the thread's own, reused from paragraph to paragraph; one set
  // for each depth, since measuring a paragraph may lay out a text box's story inside it.
  struct Buffers {
    std::u16string text;
    std::vector<char> can_break;
    std::vector<Piece> scratch;
    std::vector<LineM> lines;
  };
  thread_local std::vector<std::unique_ptr<Buffers>> stack;
  thread_local std::size_t depth = 0;
  if (stack.size() <= depth) stack.push_back(std::make_unique<Buffers>());
  Buffers& buffers = *stack[depth];
  struct Enter {
    std::size_t& depth;
    explicit Enter(std::size_t& d) : depth(d) { ++depth; }
    ~Enter() { --depth; }
  } enter(depth);
  std::u16string& text = buffers.text;
  std::vector<char>& can_break = buffers.can_break;
  std::vector<Piece>& scratch = buffers.scratch;
  std::vector<LineM>& lines = buffers.lines;
  text.clear();
  for (std::size_t r = info.run_begin; r < info.run_end; ++r) text.append(runs_[r].text);
  BreakOpportunities(text, can_break);
  if (!options_.glyphs) {
    scratch.clear();
    m.pieces.swap(scratch);
  }

  // The list label stands first; then about a word and a space for every six characters.
  if (!info.label.empty()) AddLabelPieces(m, info, pp);
  m.pieces.reserve(m.pieces.size() + text.size() / 3 + 2);
  if (AddRunPieces(m, info, pp, can_break, width)) KernAcrossSpaces(m, text, info.start);
  SetWeakPiecesInScript(m, text, info.start, pp, info.table);

  // The lines are filled in the thread's buffer and kept at their number, not grown by doubling.
  lines.clear();
  m.lines.swap(lines);
  FillLines(m, info, text, pp, width, band);
  // Lines partition the paragraph.
  if (!m.lines.empty()) m.lines.back().end = info.end;
  for (std::size_t l = 1; l < m.lines.size(); ++l) m.lines[l - 1].end = m.lines[l].start;
  if (!m.lines.empty()) m.lines.front().start = info.start;
  m.lines.swap(lines);
  m.lines.assign(std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
  // Pagination needs only the lines; the pieces (most of a paragraph's memory) stay for drawing.
  if (!options_.glyphs) {
    m.pieces.swap(scratch);
    std::vector<std::u16string>().swap(m.labels);
  }
}

bool TextLayout::Impl::Fresh(int para, double width) const {
  const ParaM& m = measured_[static_cast<std::size_t>(para)];
  const ParaInfo& info = paras_[static_cast<std::size_t>(para)];
  return m.measured && !m.wrapped && std::abs(m.width - width) < 0.01 && m.start == info.start && m.end == info.end &&
         m.mark_attrs == info.mark && m.label == info.label;
}

ParaM& TextLayout::Impl::Measure(int para, double width) {
  if (InAhead(para)) FinishAhead();
  ParaM& m = measured_[static_cast<std::size_t>(para)];
  if (!Fresh(para, width)) MeasureInto(m, paras_[static_cast<std::size_t>(para)], width);
  return m;
}

void TextLayout::Impl::TableParagraphWidths(const Table& t, double width, std::vector<std::pair<int, double>>& out) {
  const model::EffectiveTable et = TableFormat(t);
  for (const Row& r : t.rows) {
    const std::vector<double> widths = CellWidths(t, r, width);
    for (std::size_t c = 0; c < r.cells.size() && c < widths.size(); ++c) {
      const Cell& cell = r.cells[c];
      const CellBox m = CellMarginsOf(et, cell);
      const double inner = std::max(60.0, widths[c] - m.left - m.right);
      for (const Item& item : cell.items) {
        if (item.table) TableParagraphWidths(*item.table, inner, out);
        else out.emplace_back(item.para, inner);
      }
    }
  }
}

}  // namespace engine::layout
