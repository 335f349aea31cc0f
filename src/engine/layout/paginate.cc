// Pagination: paragraphs placed on pages with their keep, widow and break rules.
#include "engine/layout/text_layout_impl.h"

#include <algorithm>
#include <cmath>
#include "engine/layout/page_state.h"

namespace engine::layout {

// Cuts the paragraph into runs of lines: LinesThatFit says how many lines from l fit, EmitLines
// sets them, and the loop moves to the next column or page for the rest. from_line is above 0 when
// pagination resumes inside this paragraph.
void TextLayout::Impl::PlacePara(PageState& ps, std::size_t k, std::size_t from_line) {
  const int p = body_[k].para;
  ps.cur_item = k;
  ps.in_table = false;
  ParaM& m = Measure(p, ps.ColW());
  // A paragraph resumed in its middle skips this: its start is already set, so its keep and break
  // rules no longer apply.
  if (from_line == 0) MoveOnBeforePara(ps, k, m);

  std::size_t n = m.lines.size();
  std::size_t l = std::min(from_line, n);
  bool first_piece = from_line == 0;
  // Compared with pages_.size(), so a retry in another column of the same page does not place the
  // objects twice, while a move to a new page places them again.
  std::size_t objects_placed_on = 0;  // page (1-based) where the paragraph's objects took their places
  std::vector<PageArea> own_areas;
  while (l < n) {
    // Worked out again on each turn of the loop, because moving to another column before the first
    // line is set can change the gap.
    const double gap = first_piece ? GapAbove(ps, p) : 0.0;
    if (l == 0 && !m.positioned.empty() && objects_placed_on != pages_.size()) {
      // Objects positioned on the page stand on the page where the paragraph starts.
      if (!ps.PlaceObjects(m.positioned, gap, m.lines.front().height) && !ps.page_empty) {
        ps.NextColumn(true);
        continue;
      }
      objects_placed_on = pages_.size();
    }
    if (l == 0) {
      // Wrapping may measure the paragraph again and change its number of lines, so n is read
      // afresh. That is sound here because no line has been set yet.
      own_areas = WrapAroundAreas(ps, p, m, gap);
      n = m.lines.size();
    }
    std::size_t fit = LinesThatFit(ps, *paras_[static_cast<std::size_t>(p)].ep, m, l, gap);
    if (fit == 0) {
      // On an empty page another move would gain nothing and the loop would not end, so one line
      // is forced there even if it is too tall.
      if (!ps.page_empty && !Implied(p)) {
        ps.NextColumn(true);
        continue;
      }
      fit = 1;  // nothing helps, or a mark the file does not have starts no page: the line goes here
    }
    if (first_piece) ps.y += gap;
    first_piece = false;
    if (!EmitLines(ps, p, m, l, fit)) return;
    // Recorded once the first lines are set: an attempt given up for the next column leaves no
    // areas behind for later paragraphs to wrap around.
    if (l == 0) ps.text_areas.insert(ps.text_areas.end(), own_areas.begin(), own_areas.end());
    l += fit;
    const LineM& lastp = m.lines[l - 1];
    if (lastp.ends_page) {
      ps.NewPage();
      // The page was started by a break, not by flowing text, so GapAbove keeps the space before
      // the next paragraph at its top.
      ps.top_by_flow = false;
    } else if (lastp.ends_column) {
      ps.NextColumn(false);
    } else if (l < n) {
      ps.NextColumn(true);
    }
  }
  ps.prev_para = p;
}

// Passes finished pages to the sink in order, continuing from pages_handed_. Footnotes are drawn
// first, since the page's lines are given up right after the call. The page entry itself stays in
// pages_, so page counts and indexes still hold.
void TextLayout::Impl::HandOver(std::size_t to_page, std::size_t placed_items) {
  for (; pages_handed_ < to_page && pages_handed_ < pages_.size(); ++pages_handed_) {
    if (options_.glyphs) DrawFootnotes(pages_handed_, pages_handed_ + 1);
    options_.page_sink(pages_[pages_handed_]);
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<LaidOutLine>().swap(pages_[pages_handed_].lines);
  }
  ReleaseParagraphsBefore(placed_items);
}

// Turns a count of placed body items into a paragraph index: the next item's paragraph, or a
// table's first one. With no item left, the measurements of all paragraphs are dropped.
void TextLayout::Impl::ReleaseParagraphsBefore(std::size_t placed_items) {
  std::size_t placed_paras = paras_.size();
  if (placed_items < body_.size()) {
    const Item& it = body_[placed_items];
    placed_paras = static_cast<std::size_t>(it.para >= 0 ? it.para : it.table->first_para);
  }
  measured_.DropBefore(placed_paras);
}

void TextLayout::Impl::ReleasePlaced(std::size_t placed_items) {
  if (!pages_.empty()) std::vector<LaidOutLine>().swap(pages_.back().lines);
  ReleaseParagraphsBefore(placed_items);
}

// Measures the paragraph again around the areas that reach into its column below band.top. Returns
// the areas of its own objects without storing them, as the caller may still move the paragraph
// elsewhere.
std::vector<PageArea> TextLayout::Impl::WrapAroundAreas(PageState& ps, int p, ParaM& m, double gap) {
  const ColumnFrame frame = FrameOf(ps.geom, ps.ColX(), ps.ColW());
  WrapBand band;
  band.column_x = ps.ColX();
  band.top = ps.y + gap;
  band.bottom = ps.Bottom();
  std::vector<PageArea> own;
  for (const Floating& f : m.beside) own.push_back(AreaAt(f, frame, TopOnPage(f, frame, band.top)));
  // Touching edges do not count as meeting: in a column from 100 to 300, an area whose left is 300
  // is passed over. Areas of whole width are left out too.
  auto meets = [&](const PageArea& a) {
    return !a.whole_width && a.bottom > band.top && a.top < band.bottom && a.right > band.column_x &&
           a.left < band.column_x + ps.ColW();
  };
  for (const auto* list : {&ps.areas, &ps.text_areas, &own})
    for (const PageArea& a : *list)
      if (meets(a)) band.areas.push_back(a);
  if (band.areas.empty()) {
    // The lines may still be shaped for objects met at an earlier try in another column, so they
    // are measured again at full width.
    if (m.wrapped) MeasureInto(m, paras_[static_cast<std::size_t>(p)], ps.ColW());
    return own;
  }
  band.line_height = m.lines.empty() ? 0 : m.lines.front().height;
  MeasureInto(m, paras_[static_cast<std::size_t>(p)], ps.ColW(), &band);
  return own;
}

void TextLayout::Impl::MoveOnBeforePara(PageState& ps, std::size_t k, const ParaM& m) {
  const int p = body_[k].para;
  const EffectivePara& ep = *paras_[static_cast<std::size_t>(p)].ep;
  const double body_h = ps.page_bottom - ps.page_top;
  if (ep.page_break_before && ps.PageHasLines()) {
    ps.NewPage();
    ps.top_by_flow = false;
  }
  // Keep with next: this paragraph and the chain after it, up to the first lines of the
  // paragraph that ends the chain, go to the next page when they do not fit here.
  const bool chain_start = ep.keep_next && (k == 0 || body_[k - 1].table ||
                                            !paras_[static_cast<std::size_t>(body_[k - 1].para)].ep->keep_next);
  if (chain_start && !ps.page_empty) {
    const double need = KeepChainHeight(k, ps.ColW());
    const double gap = Gap(ps.prev_para >= 0 ? SpaceAfter(ps.prev_para, p) : 0.0, SpaceBefore(p, ps.prev_para, false));
    // A chain taller than the page body stays, since it would not fit on a fresh page either. With
    // y 600, gap 12, need 120 and a bottom of 720, 732 is too low and the chain moves. The 0.01
    // absorbs rounding.
    if (ps.y + gap + need > ps.Bottom() + 0.01 && need <= body_h) ps.NextColumn(true);
  }
  if (ep.keep_lines && !ps.page_empty) {
    double total = GapAbove(ps, p);
    for (const auto& ln : m.lines) total += ln.height;
    // The gap is taken off again: whether the lines can stay together on one page depends on their
    // own height, not on the space above them.
    const double lines_h = total - GapAbove(ps, p);
    if (ps.y + total > ps.Bottom() + 0.01 && lines_h <= body_h) ps.NextColumn(true);
  }
}

// Height that has to stay together from item k on, without the gap above k, which the caller adds.
// The sum ends at a table, a change of section, a forced break or the first paragraph that is not
// kept with the next. Item k must be a paragraph, as the table case looks at the item before it.
double TextLayout::Impl::KeepChainHeight(std::size_t k, double width) {
  const ParaInfo& info = paras_[static_cast<std::size_t>(body_[k].para)];
  double need = 0;
  for (std::size_t j = k; j < body_.size(); ++j) {
    if (body_[j].table) {
      // The table starts below the space after the paragraph before it.
      const int before = body_[j - 1].para;
      need += SpaceAfter(before, -1) + BorderBottom(before, -1) + TableStartHeight(*body_[j].table, width);
      break;
    }
    const int q = body_[j].para;
    const ParaInfo& qi = paras_[static_cast<std::size_t>(q)];
    if (qi.section != info.section) break;
    const ParaM& qm = Measure(q, width);
    if (j > k) need += SpaceBefore(q, body_[j - 1].para, false) + SpaceAfter(body_[j - 1].para, q);
    const bool last = !qi.ep->keep_next || j + 1 == body_.size();
    std::size_t lines = qm.lines.size();
    // The paragraph that ends the chain counts with its least allowed start. Under widow control
    // that is 2 lines of 5, but all of 3, because 2 would leave the third alone on the next page.
    // Without it, 1 line is enough.
    if (last && j > k) lines = qi.ep->widow_control ? (lines <= 3 ? lines : 2) : 1;
    bool hard = false;
    for (std::size_t l = 0; l < lines && l < qm.lines.size(); ++l) {
      need += qm.lines[l].height;
      // A page or column break inside the chain ends what has to stay together.
      if (qm.lines[l].ends_page || qm.lines[l].ends_column) {
        hard = true;
        break;
      }
    }
    if (last || hard) break;
  }
  return need;
}

// On an empty page the borders are taken as if no paragraph stood above; otherwise the space after
// the previous paragraph and the space before this one are combined by Gap.
double TextLayout::Impl::GapAbove(const PageState& ps, int p) const {
  // Space before is dropped at the top of a page the text flowed onto, kept after a break.
  if (ps.page_empty) return (ps.top_by_flow ? 0.0 : SpaceBefore(p, ps.prev_para, true)) + BorderTop(p, -1);
  const double after = ps.prev_para >= 0 ? SpaceAfter(ps.prev_para, p) : 0.0;
  return Gap(after, SpaceBefore(p, ps.prev_para, false)) + BorderBottom(ps.prev_para, p) + BorderTop(p, ps.prev_para);
}

double TextLayout::Impl::LineNotesHeight(const LineM& ln, double width, double notes_so_far) {
  double nh = 0;
  for (int id : ln.notes) nh += NoteHeight(id, width);
  // The separator is counted once, with the first notes on the page: when notes_so_far is already
  // above 0, a line adds just its own notes.
  if (nh > 0 && notes_so_far == 0) nh += kNoteSeparator;
  return nh;
}

// Counts the lines from l that fit above the page's footnotes, including the notes these lines
// bring themselves, then takes lines back for widow control and shared rows. A result of 0 tells
// PlacePara to try the next column.
std::size_t TextLayout::Impl::LinesThatFit(const PageState& ps, const EffectivePara& ep, const ParaM& m, std::size_t l,
                                           double gap) {
  const std::size_t n = m.lines.size();
  double y = ps.y + gap;
  double notes = ps.notes;
  std::size_t fit = 0;
  bool hard = false;
  double row_top = y;
  for (std::size_t j = l; j < n; ++j) {
    const LineM& ln = m.lines[j];
    const double nh = LineNotesHeight(ln, ps.ColW(), notes);
    if (ln.same_row && j > l) {
      // Beside the line before it: it stands where that row does.
      y = std::max(y, row_top + ln.height);
    } else {
      y = ps.LineTop(y, ln);
      // A line's own notes take room from it: at y 700 with height 14 and a bottom of 720 it fits,
      // but with 10 of notes the limit is 710 and it does not.
      if (y + ln.height > ps.page_bottom - notes - nh + 0.01) break;
      row_top = y;
      y += ln.height;
    }
    notes += nh;
    ++fit;
    if (ln.ends_page || ln.ends_column) {
      hard = true;
      break;
    }
  }
  // A forced break counts as a complete piece, so widow control does not pull lines back from
  // before it.
  const bool all = hard || l + fit == n;
  if (!all && ep.widow_control && n >= 2) {
    if (l == 0 && fit == 1) {
      fit = 0;  // a first line alone at the bottom
    } else if (fit >= 1 && l + fit == n - 1) {
      // Of 5 lines with 4 fitting, 3 stay and 2 go on. Of 3 lines with 2 fitting, 1 would stay
      // alone, so the next line makes it 0 and the whole paragraph moves.
      fit -= 1;  // a last line alone at the top of the next
      if (l == 0 && fit == 1) fit = 0;
    }
  }
  // A row beside an object is not split between columns.
  while (fit > 0 && l + fit < n && m.lines[l + fit].same_row) --fit;
  return fit;
}

// Sets the lines with the same row and note arithmetic as LinesThatFit; the two must change
// together, or lines would land where no room was reckoned. Returns false when ps.stop is raised
// while a line is emitted.
bool TextLayout::Impl::EmitLines(PageState& ps, int p, const ParaM& m, std::size_t l, std::size_t fit) {
  double row_top = ps.y;
  for (std::size_t j = l; j < l + fit; ++j) {
    const LineM& ln = m.lines[j];
    const bool beside = ln.same_row && j > l;
    if (!beside) row_top = ps.y = ps.LineTop(ps.y, ln);
    const double nh = LineNotesHeight(ln, ps.ColW(), ps.notes);
    ps.Emit(p, static_cast<int>(j), ps.ColX(), row_top, ln.height, 0);
    if (ps.stop) return false;
    ps.TakePendingAreas();
    ps.y = beside ? std::max(ps.y, row_top + ln.height) : row_top + ln.height;
    ps.notes += nh;
    if (nh > 0) {
      LaidOutPage& pg = pages_.back();
      // The page's running total, not this line's share, so it is assigned and not added.
      pg.footnote_height = ps.notes;
      pg.footnote_width = ps.ColW();
      pg.footnotes.insert(pg.footnotes.end(), ln.notes.begin(), ln.notes.end());
    }
    ps.page_empty = false;
  }
  return true;
}

// Places the body item by item, then the endnotes. With old pages it can start at restart_page
// and, once ps.stop is set, takes over the remaining old pages instead of placing them anew.
void TextLayout::Impl::Paginate(OldPages* old) {
  pages_.clear();
  lines_.clear();
  resume_.clear();
  pages_handed_ = 0;
  PageState ps(*this);
  const bool restart = old && old->restart_page > 0;
  const Resume from = restart ? KeepOldPagesBefore(ps, *old) : Resume{};
  // On a restart this already counts the restart page, which KeepOldPagesBefore has opened; hence
  // the corrections by 1 below.
  const std::size_t placed_from = pages_.size();
  ps.old = old;
  // A stretch still being measured when pagination ends (it met the old pages, or threw) is
  // stopped and forgotten.
  struct AheadEnds {
    Impl& impl;
    ~AheadEnds() { impl.DropAhead(); }
  } ahead_ends{*this};
  for (std::size_t k = from.item; k < body_.size() && !ps.stop; ++k) {
    const Item& it = body_[k];
    int first = it.para >= 0 ? it.para : it.table->first_para;
    if (!options_.keep_lines && k >= measured_ahead_to_) MeasureAhead(k);
    ps.EnterSection(paras_[static_cast<std::size_t>(first)].section);
    if (it.table)
      PlaceTable(ps, *it.table, k);
    else
      PlacePara(ps, k, k == from.item ? from.line : 0);
  }
  if (!ps.stop && !pages_.empty()) PlaceEndnotes(ps);
  // The pages placed in this pass: from the restart page, which is new, on.
  if (options_.glyphs) DrawFootnotes(std::max(pages_handed_, placed_from - (restart ? 1 : 0)), pages_.size());
  // Restarting at page 4 gives placed_from 4; ending with 6 pages makes 6 - 4 + 1 = 3 placed
  // pages. This has to be counted before the old pages are appended.
  pages_placed_ = static_cast<int>(pages_.size() - std::min(pages_.size(), placed_from)) + (restart ? 1 : 0);
  if (ps.stop) KeepOldPagesFrom(ps.aligned_old, *old);
  // An empty document still gets one page, in the first section's geometry if there is one.
  if (pages_.empty()) {
    ps.geom = Geometry(sections_.empty() ? nullptr : sections_.front());
    ps.NewPage();
  }
  if (options_.page_sink) HandOver(pages_.size(), body_.size());
  else if (!options_.keep_lines) ReleasePlaced(body_.size());
  resume_.resize(pages_.size());
  IndexPageStarts();
}

// Moves the pages before the restart page out of old, copies their lines and resume entries, and
// sets ps as it stood when that page began. For restart_page 4, r is 3: pages 1 to 3 are kept and
// old.resume[3] holds the state.
TextLayout::Impl::Resume TextLayout::Impl::KeepOldPagesBefore(PageState& ps, OldPages& old) {
  const std::size_t r = old.restart_page - 1;  // 0-based
  pages_.assign(std::make_move_iterator(old.pages.begin()), std::make_move_iterator(old.pages.begin() + static_cast<std::ptrdiff_t>(r)));
  for (const auto& ln : old.lines)
    if (static_cast<std::size_t>(ln.page) <= r) lines_.push_back(ln);
  resume_.assign(old.resume.begin(), old.resume.begin() + static_cast<std::ptrdiff_t>(r));
  const Resume& st = old.resume[r];
  ps.section = st.section;
  ps.geom = Geometry(sections_[static_cast<std::size_t>(st.section)]);
  ps.prev_para = st.prev_para;
  ps.section_first = r == 0 || old.resume[r - 1].section != st.section;
  ps.NewPage();
  // Set after NewPage, as at the forced breaks, so that the stored value is the one GapAbove
  // reads.
  ps.top_by_flow = st.top_by_flow;
  return st;
}

// Appends the old pages from index aligned_old on, moving page numbers, text positions and item,
// paragraph and section indexes by the edit's deltas. With 7 pages now and aligned_old 5, shift is
// 2 and old page 6 becomes page 8.
void TextLayout::Impl::KeepOldPagesFrom(std::size_t aligned_old, OldPages& old) {
  const int shift = static_cast<int>(pages_.size()) - static_cast<int>(aligned_old);
  auto move_span = [&](model::Span& sp) {
    sp.start += old.delta;
    sp.end += old.delta;
  };
  for (std::size_t m = aligned_old; m < old.pages.size(); ++m) {
    LaidOutPage pg = std::move(old.pages[m]);
    pg.number += shift;
    for (auto& ln : pg.lines) {
      move_span(ln.source);
      for (auto& run : ln.runs) {
        move_span(run.source);
        for (auto& g : run.glyphs) g.source += old.delta;
      }
    }
    pages_.push_back(std::move(pg));
    resume_.push_back(old.resume[m]);
    // The resume entries are shifted too, since a later restart reads its state from them. A
    // negative prev_para means there is none and stays as it is.
    Resume& r = resume_.back();
    r.item = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(r.item) + old.item_delta);
    if (r.prev_para >= 0) r.prev_para += static_cast<int>(old.para_delta);
    r.section += static_cast<int>(old.section_delta);
  }
  for (const auto& ln : old.lines) {
    // Line pages count from 1, so those up to aligned_old belong to pages that were placed anew or
    // kept from before the restart.
    if (static_cast<std::size_t>(ln.page) <= aligned_old) continue;
    LineEntry e = ln;
    move_span(e.source);
    e.page += shift;
    lines_.push_back(e);
  }
}

void TextLayout::Impl::IndexPageStarts() {
  // Lines come in story order but where tables or notes set them otherwise: most often sorted.
  const auto by_start = [](const LineEntry& a, const LineEntry& b) { return a.source.start < b.source.start; };
  if (!std::is_sorted(lines_.begin(), lines_.end(), by_start)) std::stable_sort(lines_.begin(), lines_.end(), by_start);
  // Indexed by page number from 1; slot 0 stays -1. The smallest line start on a page wins.
  page_starts_.assign(pages_.size() + 1, -1);
  for (const auto& ln : lines_) {
    Pos& s = page_starts_[static_cast<std::size_t>(ln.page)];
    if (s < 0 || ln.source.start < s) s = ln.source.start;
  }
  // A page without lines (a blank page before an odd or even section) starts where the next does.
  Pos next = doc_.main.Length();
  // Runs backwards so that several blank pages in a row take the same start: starts of 0, none,
  // 900 become 0, 900, 900. A blank last page gets the length of the main text.
  for (std::size_t pg = pages_.size(); pg >= 1; --pg) {
    if (page_starts_[pg] < 0) page_starts_[pg] = next;
    next = page_starts_[pg];
  }
}

}  // namespace engine::layout
