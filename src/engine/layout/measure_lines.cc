// Measuring a paragraph: its pieces (paragraph_pieces.cc, piece_scripts.cc), then its lines
// (fill_lines.cc, tab_stops.cc, line_heights.cc).
#include "engine/layout/text_layout_impl.h"

#include <cmath>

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
  m.positioned.clear();
  m.beside.clear();
  m.measured = true;
  m.wrapped = band != nullptr;
  const model::ParaProps* pp = info.mark && info.mark->mark ? info.mark->mark->para.get() : nullptr;

  std::u16string text;
  text.reserve(static_cast<std::size_t>(info.end - info.start));
  for (std::size_t r = info.run_begin; r < info.run_end; ++r) text.append(runs_[r].text);
  const std::vector<char> can_break = BreakOpportunities(text);

  // The list label stands first; then about a word and a space for every six characters.
  if (!info.label.empty()) AddLabelPieces(m, info, pp);
  m.pieces.reserve(m.pieces.size() + text.size() / 3 + 2);
  AddRunPieces(m, info, pp, can_break, width);
  KernAcrossSpaces(m, text, info.start);
  SetWeakPiecesInScript(m, text, info.start, pp, info.table);

  FillLines(m, info, text, pp, width, band);
  // Lines partition the paragraph.
  if (!m.lines.empty()) m.lines.back().end = info.end;
  for (std::size_t l = 1; l < m.lines.size(); ++l) m.lines[l - 1].end = m.lines[l].start;
  if (!m.lines.empty()) m.lines.front().start = info.start;
  // Pagination needs only the lines; the pieces (most of a paragraph's memory) stay for drawing.
  if (!options_.glyphs) std::vector<Piece>().swap(m.pieces);
}

ParaM& TextLayout::Impl::Measure(int para, double width) {
  ParaM& m = measured_[static_cast<std::size_t>(para)];
  const ParaInfo& info = paras_[static_cast<std::size_t>(para)];
  if (m.measured && !m.wrapped && std::abs(m.width - width) < 0.01 && m.start == info.start && m.end == info.end &&
      m.mark_attrs == info.mark && m.label == info.label)
    return m;
  MeasureInto(m, info, width);
  return m;
}

}  // namespace engine::layout
