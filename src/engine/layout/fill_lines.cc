// Greedy lines: a paragraph's pieces set into lines of the column's width, with its indents
// and tab stops.
#include "engine/layout/text_layout_impl.h"

#include <algorithm>

#include "engine/layout/tab_stops.h"

namespace engine::layout {

namespace {

bool IsBreak(PK kind) { return kind == PK::LineBreak || kind == PK::PageBreak || kind == PK::ColumnBreak; }

// One line at a time, from a paragraph's pieces. Text after a right, centred or decimal tab is
// held pending and set against the tab's stop when the next tab or the line's end comes.
class LineFiller {
 public:
  LineFiller(std::vector<Piece>& pieces, const EffectivePara& ep, const model::NumberingLevel* level,
             std::u16string_view text, const ParaInfo& info, double right_edge, double tab_default)
      : pieces_(pieces), n_(pieces.size()), ep_(ep), level_(level), text_(text), para_start_(info.start),
        para_end_(info.end), column_right_(right_edge), tab_default_(tab_default) {}

  // Fills `line` from piece `i` on, inside [left, right) of the column as far as the indents
  // allow, and leaves `i` at the piece the next line starts with. True when the line ends at a
  // mark or break, or takes the last piece.
  bool Fill(LineM& line, std::size_t& i, bool first_line, double left, double right);
  // The pieces so far (a long word cut in two adds one).
  std::size_t count() const { return n_; }
  double start_x() const { return start_x_; }
  double right_edge() const { return right_edge_; }
  double used() const { return used_; }

 private:
  enum class Step { Next, EndLine };
  double CurrentX() const;
  void Place(Piece& pc);
  void ResolvePending(std::size_t i);
  void EndAtBreak(LineM& line, std::size_t& i);
  Step Tab(std::size_t& i);
  Step Content(std::size_t& i);
  bool CutLongWord(std::size_t& i);

  std::vector<Piece>& pieces_;
  std::size_t n_;  // pieces_.size()
  const EffectivePara& ep_;
  const model::NumberingLevel* level_;
  const std::u16string_view text_;
  const Pos para_start_, para_end_;
  const double column_right_, tab_default_;
  double right_edge_ = 0;  // of the line being filled
  // The line being filled.
  bool first_line_ = true;
  std::size_t begin_ = 0;
  double start_x_ = 0, x_ = 0;
  std::size_t last_break_ = 0;  // piece where the line may end (it starts the next)
  bool any_content_ = false;
  double used_ = 0;
  // The pending aligned tab: text after it is placed against `pend_stop_`.
  bool pending_ = false;
  model::TabAlign pend_align_ = model::TabAlign::Left;
  double pend_stop_ = 0, pend_x0_ = 0, pend_w_ = 0;
  std::size_t pend_piece_ = 0;
};

bool LineFiller::Fill(LineM& line, std::size_t& i, bool first_line, double left, double right) {
  first_line_ = first_line;
  begin_ = i;
  line.piece_begin = static_cast<int>(i);
  line.start = i < count() ? pieces_[i].start : para_end_;
  start_x_ = std::max({0.0, ep_.ind_left + (first_line ? ep_.ind_first_line : 0.0), left});
  right_edge_ = std::min(column_right_, right);
  x_ = start_x_;
  pending_ = false;
  pend_align_ = model::TabAlign::Left;
  pend_stop_ = pend_x0_ = pend_w_ = 0;
  pend_piece_ = 0;
  last_break_ = i;
  any_content_ = false;
  used_ = 0;
  bool ended = false;
  while (i < count()) {
    Piece& pc = pieces_[i];
    if (pc.kind == PK::Mark || IsBreak(pc.kind)) {
      EndAtBreak(line, i);
      ended = true;
      break;
    }
    if (pc.kind == PK::Hidden) {
      pc.x = CurrentX();
      ++i;
      continue;
    }
    if (pc.break_before && any_content_ && i > begin_) last_break_ = i;
    if (pc.kind == PK::Space) {
      Place(pc);
      ++i;
      continue;
    }
    if ((pc.kind == PK::Tab ? Tab(i) : Content(i)) == Step::EndLine) break;
  }
  ResolvePending(i);
  if (!ended && i >= count()) ended = true;
  line.piece_end = static_cast<int>(i);
  line.end = i < count() ? pieces_[i].start : para_end_;
  return ended;
}

// Where the next piece starts. After a right or centred tab the text grows leftwards from the
// stop until it meets the tab's start.
double LineFiller::CurrentX() const {
  if (!pending_) return x_;
  if (pend_align_ == model::TabAlign::Center) return std::max(pend_x0_ + pend_w_, pend_stop_ + pend_w_ / 2);
  return std::max(pend_x0_ + pend_w_, pend_stop_);
}

void LineFiller::Place(Piece& pc) {
  pc.x = CurrentX();
  if (pending_) pend_w_ += pc.width; else x_ += pc.width;
}

// The text held after an aligned tab takes its place: the tab's width is what moves it to its stop.
void LineFiller::ResolvePending(std::size_t i) {
  if (!pending_) return;
  double shift = 0;
  if (pend_align_ == model::TabAlign::Right || pend_align_ == model::TabAlign::Decimal)
    shift = std::max(0.0, pend_stop_ - pend_x0_ - pend_w_);
  else if (pend_align_ == model::TabAlign::Center)
    shift = std::max(0.0, pend_stop_ - pend_x0_ - pend_w_ / 2);
  pieces_[pend_piece_].width = shift;
  double px = pend_x0_ + shift;
  for (std::size_t q = pend_piece_ + 1; q < i; ++q) {
    pieces_[q].x = px;
    px += pieces_[q].width;
  }
  x_ = px;
  pending_ = false;
}

void LineFiller::EndAtBreak(LineM& line, std::size_t& i) {
  Piece& pc = pieces_[i];
  pc.x = CurrentX();
  ++i;
  line.hard_end = true;
  if (pc.kind == PK::Mark) return;
  line.ends_page = pc.kind == PK::PageBreak;
  line.ends_column = pc.kind == PK::ColumnBreak;
  // A paragraph mark right after a page or column break stays on the break's line.
  if (pc.kind != PK::LineBreak && i < count() && pieces_[i].kind == PK::Mark) {
    pieces_[i].x = CurrentX();
    ++i;
  }
}

LineFiller::Step LineFiller::Tab(std::size_t& i) {
  ResolvePending(i);
  Piece& pc = pieces_[i];
  TabStop stop = NextTabStop(ep_, pc.label_tab ? level_ : nullptr, x_, first_line_, tab_default_);
  if (stop.pos > right_edge_ && stop.align == model::TabAlign::Left) {
    // No room: the tab starts the next line.
    if (x_ >= right_edge_ - 0.5 && any_content_) return Step::EndLine;
    stop.pos = std::max(x_, right_edge_);
  }
  pc.x = x_;
  if (stop.align == model::TabAlign::Left) {
    pc.width = stop.pos - x_;
    x_ = stop.pos;
  } else {
    pending_ = true;
    pend_align_ = stop.align;
    pend_stop_ = stop.pos;
    pend_x0_ = x_;
    pend_w_ = 0;
    pend_piece_ = i;
  }
  any_content_ = true;
  ++i;
  used_ = CurrentX();
  return Step::Next;
}

// Text, objects, note references, labels.
LineFiller::Step LineFiller::Content(std::size_t& i) {
  const Piece& pc = pieces_[i];
  double end_x = CurrentX() + pc.width;
  if (pending_) {
    const double w = pend_w_ + pc.width;
    end_x = pend_align_ == model::TabAlign::Center ? std::max(pend_x0_ + w, pend_stop_ + w / 2)
                                                   : std::max(pend_x0_ + w, pend_stop_);
  }
  // A right or centred stop past the right indent still holds its text (it reaches into the margin).
  const double limit = pending_ ? std::max(right_edge_, pend_stop_) : right_edge_;
  if (end_x > limit + 0.01 && any_content_ && last_break_ > begin_) {
    i = last_break_;
    return Step::EndLine;
  }
  if (end_x > right_edge_ + 0.01 && pc.kind == PK::Text && last_break_ <= begin_) {
    if (!any_content_ && pc.end - pc.start > 1 && CutLongWord(i)) return Step::EndLine;
    // A word longer than the line goes on in this piece, with no break opportunity since the
    // line began: the line ends here, and the word goes on (is cut again) on the next.
    if (any_content_) {
      pieces_[i].break_before = true;
      return Step::EndLine;
    }
  }
  Place(pieces_[i]);
  any_content_ = true;
  used_ = CurrentX();
  ++i;
  return Step::Next;
}

// A word longer than the line is cut where it overflows; false when not even its first
// character fits before the cut.
bool LineFiller::CutLongWord(std::size_t& i) {
  Piece& pc = pieces_[i];
  const RunStyle& st = *pc.style;
  const Shaped sh = st.ShapeOnce(
      text_.substr(static_cast<std::size_t>(pc.start - para_start_), static_cast<std::size_t>(pc.end - pc.start)));
  const double scale = st.scale;
  double acc = CurrentX();
  Pos cut = pc.start + 1;
  for (const auto& g : sh.glyphs) {
    const double w = g.advance * scale;
    if (acc + w > right_edge_ && g.cluster > 0) {
      cut = pc.start + g.cluster;
      break;
    }
    acc += w;
    cut = pc.start + g.cluster + 1;
  }
  if (cut >= pc.end) return false;
  Piece rest = pc;
  rest.start = cut;
  rest.break_before = true;
  const double frac = acc - CurrentX();
  rest.width = pc.width - frac;
  pc.end = cut;
  pc.width = frac;
  pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest);
  ++n_;
  Piece& cur = pieces_[i];
  cur.x = CurrentX();
  x_ += cur.width;
  ++i;
  any_content_ = true;
  used_ = CurrentX();
  return true;
}

}  // namespace

void TextLayout::Impl::FillLines(ParaM& m, const ParaInfo& info, std::u16string_view text, const model::ParaProps* pp,
                                 double width, const WrapBand* band) {
  const EffectivePara& ep = *info.ep;
  const double right_edge = width - ep.ind_right;
  const double tab_default = doc_.defs->settings.default_tab_stop > 0 ? doc_.defs->settings.default_tab_stop : 720;
  const model::NumberingLevel* level = LevelOf(ep);
  LineFiller filler(m.pieces, ep, level, text, info, right_edge, tab_default);
  std::size_t i = 0;
  bool first_line = true;
  // Beside objects a row of the paragraph is one line in each stretch the objects leave; the row
  // is as tall as the line before it would be, then as its own lines are.
  double row_y = band ? band->top : 0, row_h = band ? band->line_height : 0;
  const std::vector<Stretch> whole{{0, width}};
  std::vector<Stretch> beside;
  for (bool done = false; !done;) {
    // A row that does not end above the column's bottom goes on to the next page, where the
    // objects of this one do not reach: it takes the whole column.
    const bool on_page = band && row_y + std::max(row_h, 1.0) <= band->bottom + 0.01;
    if (on_page) beside = StretchesBeside(band->areas, band->column_x, width, row_y, std::max(row_h, 1.0));
    const std::vector<Stretch>& stretches = on_page && !beside.empty() ? beside : whole;
    double tallest = 0;
    for (std::size_t k = 0; k < stretches.size() && !done; ++k) {
      LineM line;
      const bool ended = filler.Fill(line, i, first_line, stretches[k].left, stretches[k].right);
      if (line.end <= line.start && i < filler.count()) {
        // Nothing fitted: take the piece anyway so that the paragraph advances.
        line.end = m.pieces[i].end;
        ++i;
        line.piece_end = static_cast<int>(i);
      }
      SetLineExtent(line, m.pieces, info, pp);
      line.x0 = filler.start_x();
      line.avail = filler.right_edge() - filler.start_x();
      line.used = filler.used() - filler.start_x();
      line.same_row = k > 0;
      tallest = std::max(tallest, line.height);
      m.lines.push_back(std::move(line));
      first_line = false;
      done = ended && i >= filler.count();
    }
    row_y += tallest;
    row_h = tallest;
  }
}

}  // namespace engine::layout
