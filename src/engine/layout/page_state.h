#pragma once
// The state of pagination while the body is placed: the current section, page, column and
// vertical position, and the emission of laid-out lines onto pages. Internal to src/engine/layout.

#include "engine/layout/text_layout_impl.h"

namespace engine::layout {

// Places the body on pages.
struct TextLayout::Impl::PageState {
  Impl& L;
  int section = -1;
  SectionGeom geom;
  int column = 0;
  double y = 0;
  double notes = 0;      // space reserved for footnotes on this page
  bool page_empty = true;  // nothing placed in this column yet
  bool top_by_flow = false;  // this column began because the previous one was full
  double prev_after = 0;
  int prev_para = -1;
  std::size_t cur_item = 0;  // body item being placed
  bool in_table = false;
  OldPages* old = nullptr;     // set while an update places pages again
  bool stop = false;           // the new pages met the old ones: the rest is taken from them
  std::size_t aligned_old = 0;  // 0-based old page the rest starts with
  // Objects positioned on this page that text flows around, and the lines placed on it that
  // cannot stand beside such an object (inline objects, table rows) with their extents.
  std::vector<PageArea> areas;
  // Objects positioned from paragraphs on this page that text stands beside: only text lines
  // make room for them.
  std::vector<PageArea> text_areas;
  // Areas of tables positioned from the paragraph after them, taken up once that paragraph's
  // first line stands at the top it is measured from.
  std::vector<PageArea> pending_areas;
  void TakePendingAreas() {
    areas.insert(areas.end(), pending_areas.begin(), pending_areas.end());
    pending_areas.clear();
  }
  struct Rigid {
    std::size_t line;  // index in the page's lines
    double left, right;
  };
  std::vector<Rigid> rigid;
  bool section_first = false;   // the next new page is the first of its section
  double page_top = 0, page_bottom = 0;  // the current page's body, between header and footer

  explicit PageState(Impl& l) : L(l) {}

  double Bottom() const { return page_bottom - notes; }
  bool PageHasLines() const { return !L.pages_.empty() && !L.pages_.back().lines.empty(); }
  double ColX() const { return geom.col_x[static_cast<std::size_t>(column)]; }
  double ColW() const { return geom.col_w[static_cast<std::size_t>(column)]; }

  void NewPage() {
    if (L.options_.page_sink) L.HandOver(L.pages_.size(), cur_item);
    else if (!L.options_.keep_lines) L.ReleasePlaced(cur_item);
    LaidOutPage pg;
    pg.number = static_cast<int>(L.pages_.size()) + 1;
    pg.width = geom.page_w;
    pg.height = geom.page_h;
    if (geom.props) {
      pg.margin_top = geom.props->margin_top;
      pg.margin_bottom = geom.props->margin_bottom;
      pg.margin_left = geom.props->margin_left;
      pg.margin_right = geom.props->margin_right;
    }
    L.pages_.push_back(std::move(pg));
    const BodyBox box = L.PageBody(section, section_first, L.pages_.size() % 2 == 0);
    section_first = false;
    page_top = box.top;
    page_bottom = box.bottom;
    column = 0;
    y = page_top;
    notes = 0;
    page_empty = true;
    prev_after = 0;
    areas.clear();
    text_areas.clear();
    pending_areas.clear();
    rigid.clear();
  }
  void NextColumn(bool by_flow) {
    if (column + 1 < static_cast<int>(geom.col_x.size())) {
      ++column;
      y = page_top;
      page_empty = true;
      prev_after = 0;
      rigid.clear();
    } else {
      NewPage();
    }
    top_by_flow = by_flow;
  }

  // The old page starting where this one would: same item (moved by the edit), line, section
  // and spacing state. Only after the edit, so that what follows is known to be unchanged.
  bool MeetsOld(const Resume& r) {
    if (r.item < old->first_item_after) return false;
    const std::ptrdiff_t item = static_cast<std::ptrdiff_t>(r.item) - old->item_delta;
    if (item < 0) return false;
    for (std::size_t m = old->restart_page; m < old->resume.size(); ++m) {
      const Resume& o = old->resume[m];
      if (!o.ok || static_cast<std::ptrdiff_t>(o.item) != item) continue;
      if ((m + L.pages_.size() - 1) % 2 != 0 && L.ParityMatters()) continue;
      if (o.line == r.line && o.section + old->section_delta == r.section && o.top_by_flow == r.top_by_flow &&
          (o.prev_para < 0 ? r.prev_para < 0 : o.prev_para + old->para_delta == r.prev_para)) {
        aligned_old = m;
        return true;
      }
    }
    return false;
  }

  void EnterSection(int s) {
    if (s == section) return;
    bool first = section < 0;
    section = s;
    const model::SectionProps* sp = L.sections_[static_cast<std::size_t>(s)];
    geom = Geometry(sp);
    section_first = true;
    if (first) {
      NewPage();
      top_by_flow = false;
      return;
    }
    model::SectionBreak type = sp ? sp->type : model::SectionBreak::NextPage;
    switch (type) {
      case model::SectionBreak::Continuous: {
        // Same page, with its header and footer; the new columns start under what is there.
        section_first = false;
        column = 0;
        if (!L.pages_.empty()) {
          LaidOutPage& pg = L.pages_.back();
          double lowest = y;
          for (const auto& ln : pg.lines) lowest = std::max(lowest, ln.y + ln.height);
          y = std::max(y, lowest);
        }
        break;
      }
      case model::SectionBreak::NextColumn:
        section_first = false;
        NextColumn(false);
        break;
      case model::SectionBreak::NextPage:
        NewPage();
        break;
      case model::SectionBreak::EvenPage:
      case model::SectionBreak::OddPage: {
        NewPage();
        bool even = L.pages_.size() % 2 == 0;
        if (even != (type == model::SectionBreak::EvenPage)) {
          section_first = true;  // the blank page before does not count
          NewPage();
        }
        break;
      }
    }
    top_by_flow = false;
  }

  void Emit(int para, int line, double x, double top, double h, int depth) {
    if (stop) return;
    if (L.pages_.back().lines.empty()) {
      // A page that starts in lines filled beside objects is placed again with its paragraph.
      const bool wrapped = L.measured_[static_cast<std::size_t>(para)].wrapped && line > 0;
      Resume r{cur_item, static_cast<std::size_t>(std::max(line, 0)), section, prev_para, top_by_flow, !in_table && !wrapped};
      if (old && r.ok && MeetsOld(r)) {
        L.pages_.pop_back();
        stop = true;
        return;
      }
      L.resume_.resize(L.pages_.size());
      L.resume_.back() = r;
    }
    LaidOutPage& pg = L.pages_.back();
    const ParaM& m = L.measured_[static_cast<std::size_t>(para)];
    LaidOutLine out;
    if (line < 0) {
      out.source = {L.paras_[static_cast<std::size_t>(para)].start, L.paras_[static_cast<std::size_t>(para)].end};
    } else {
      const LineM& lm = m.lines[static_cast<std::size_t>(line)];
      out.source = {lm.start, lm.end};
      out.x = x + lm.x0;
      out.width = lm.avail;
      // Extra height of exact and at-least lines goes above the text; a line of multiple spacing
      // below single loses room above the text.
      const double extra = h - lm.ascent - lm.descent;
      const bool auto_rule = L.paras_[static_cast<std::size_t>(para)].ep->line_rule == model::LineRule::Auto;
      out.baseline = top + lm.ascent + (auto_rule ? std::min(extra, 0.0) : std::max(extra, 0.0));
      if (L.options_.glyphs) L.Glyphs(m, lm, para, out);
    }
    out.y = top;
    out.height = h;
    out.column = column;
    out.table_depth = depth;
    if (line >= 0 && (depth > 0 || m.lines[static_cast<std::size_t>(line)].inline_object)) {
      const LineM& lm = m.lines[static_cast<std::size_t>(line)];
      rigid.push_back({pg.lines.size(), out.x, depth > 0 ? out.x + out.width : out.x + lm.used});
    }
    if (!L.options_.page_sink) L.lines_.push_back({out.source, pg.number});
    pg.lines.push_back(std::move(out));
  }

  // Where line `ln` starts when the flow is at `y`: below the page's areas it may not stand beside.
  double LineTop(double y, const LineM& ln) const {
    if (areas.empty()) return y;
    return BelowAreas(y, ln.height, ln.inline_object, ColX() + ln.x0, ColX() + ln.x0 + (ln.used > 0 ? ln.used : ln.avail),
                      ln.used <= 0);
  }

  // Where a line of height `h` that would start at `top` goes: below each area of the page it
  // may not overlap (all areas that take the whole width; for a line that cannot stand beside
  // an object, also those its extent [left, right) meets). A line without text (`empty`, its
  // box [left, right)) stands beside an area wherever a side holds its paragraph mark.
  double BelowAreas(double top, double h, bool rigid_line, double left, double right, bool empty = false) const {
    const double col_left = ColX(), col_right = ColX() + ColW();
    auto mark_fits = [&](const PageArea& a) {
      const double room = std::max(std::min(right, a.left) - std::max(left, col_left),
                                   std::min(right, col_right) - std::max(left, a.right));
      return a.sides_open && room >= kMarkRoom;
    };
    for (bool moved = true; moved;) {
      moved = false;
      for (const PageArea& a : areas) {
        if (top >= a.bottom || top + h <= a.top) continue;
        if (empty ? mark_fits(a) : !a.whole_width && !(rigid_line && left < a.right && right > a.left)) continue;
        top = a.bottom;
        moved = true;
      }
    }
    return top;
  }

  // The objects of a paragraph about to start in this column take their places on the page.
  // Lines already here that may not overlap one move below it, with the flow after them; when
  // the paragraph's first line (`first_h` below `gap`) would then no longer fit, nothing moves
  // and false is returned: the paragraph, and its objects, go to the next column.
  bool PlaceObjects(const std::vector<Floating>& objects, double gap, double first_h) {
    const ColumnFrame frame = FrameOf(geom, ColX(), ColW());
    std::vector<PageArea> mine;
    for (const Floating& f : objects)
      if (auto a = AreaOnPage(f, frame)) mine.push_back(*a);
    if (mine.empty()) return true;
    LaidOutPage& pg = L.pages_.back();
    double hit = -1, below = 0;  // first line that has to move, and where it moves to
    for (const PageArea& a : mine) {
      auto meets = [&](const LaidOutLine& ln) { return ln.y < a.bottom && ln.y + ln.height > a.top && ln.column == column; };
      for (const Rigid& r : rigid) {
        const LaidOutLine& ln = pg.lines[r.line];
        if (meets(ln) && (a.whole_width || (r.left < a.right && r.right > a.left)) && (hit < 0 || ln.y < hit)) hit = ln.y;
      }
      if (a.whole_width)
        for (const LaidOutLine& ln : pg.lines)
          if (meets(ln) && (hit < 0 || ln.y < hit)) hit = ln.y;
    }
    if (hit >= 0) {
      for (const PageArea& a : mine)
        if (a.bottom > hit && a.top < y) below = std::max(below, a.bottom);
      const double shift = below - hit;
      if (shift > 0) {
        if (y + shift + gap + first_h > Bottom() + 0.01) return false;
        for (auto& ln : pg.lines) {
          if (ln.column != column || ln.y < hit) continue;
          ln.y += shift;
          ln.baseline += shift;
          for (auto& run : ln.runs) run.baseline += shift;
        }
        y += shift;
      }
    }
    areas.insert(areas.end(), mine.begin(), mine.end());
    return true;
  }
};
}  // namespace engine::layout
