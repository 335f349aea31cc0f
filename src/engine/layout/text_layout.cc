#include "engine/layout/text_layout.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>
#include <unordered_map>

#include "engine/layout/fonts.h"
#include "engine/model/resolve.h"

namespace engine::layout {

namespace {

using model::Attributes;
using model::EffectiveChar;
using model::EffectivePara;
using model::Twips;

constexpr double kCellMargin = 108;     // default left and right cell margin
constexpr double kAutoSpacing = 280;    // before/after auto spacing: 14 pt
constexpr double kNoteSeparator = 240;  // the separator line above footnotes

struct RunStyle {
  EffectiveChar ch;
  Face* face = nullptr;
  int size = 22;  // half-points as drawn (super/subscript scaled)
  double ascent = 0, descent = 0;  // twips
  bool hidden = false;
  // The same run's complex-script formatting (w:cs font, w:szCs, w:bCs, w:iCs), for words in
  // right-to-left scripts.
  std::unique_ptr<RunStyle> complex;
};

bool IsComplexScript(char16_t c) { return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFEFC); }

enum class PK : std::uint8_t { Text, Space, Tab, LineBreak, PageBreak, ColumnBreak, Object, Note, Mark, Hidden, Label };

struct Piece {
  Pos start = 0, end = 0;
  PK kind = PK::Text;
  bool break_before = false;  // a line may start at this piece
  const RunStyle* style = nullptr;
  const Attributes* attrs = nullptr;
  double width = 0;
  double ascent = 0, descent = 0;
  double x = 0;  // offset from the line box's left edge, set by line filling
  std::u16string label;  // list label text (Label pieces)
  bool label_tab = false;  // the tab that follows a list label
  int note = -1;         // footnote id (Note pieces)
};

struct LineM {
  Pos start = 0, end = 0;
  int piece_begin = 0, piece_end = 0;
  double ascent = 0, descent = 0, height = 0;
  double x0 = 0, avail = 0;  // line box offset from the column's left edge, and its width
  double used = 0;           // width taken by the text (trailing spaces excluded)
  bool ends_page = false, ends_column = false, hard_end = false;
  std::vector<int> notes;
};

struct ParaM {
  Pos start = 0, end = 0;  // [start, end): the mark included
  const Attributes* mark_attrs = nullptr;
  std::u16string label;
  double width = -1;  // column width measured for
  std::vector<LineM> lines;
  std::vector<Piece> pieces;
  bool measured = false;
};

struct ParaInfo {
  Pos start = 0, end = 0;
  const Attributes* mark = nullptr;
  int depth = 0;
  model::MarkKind kind = model::MarkKind::Paragraph;
  int section = 0;
  std::size_t run_begin = 0, run_end = 0;
  EffectivePara ep;
  const model::TableProps* table = nullptr;  // table the paragraph stands in (innermost), when known
  std::u16string label;
};

struct RunRef {
  Pos start;
  std::u16string_view text;
  const Attributes* attrs;
};

struct Table;
struct Item {
  int para = -1;
  std::shared_ptr<Table> table;
};
struct Cell {
  std::vector<Item> items;
  const model::CellProps* props = nullptr;
  double width = 0;
};
struct Row {
  std::vector<Cell> cells;
  const model::RowProps* props = nullptr;
  int mark_para = -1;
};
struct Table {
  std::vector<Row> rows;
  const model::TableProps* props = nullptr;
  int first_para = 0;
};

// A line placed relative to the top of a cell (or any unbroken flow).
struct Slice {
  double y = 0, h = 0;
  double x = 0;  // offset of the flow's left edge
  int para = -1, line = -1;  // line of paras_ (-1 line: a row mark)
  int depth = 0;
};

struct SectionGeom {
  const model::SectionProps* props = nullptr;
  double page_w = 12240, page_h = 15840, top = 1440, bottom = 14400, left = 1440;
  std::vector<double> col_x, col_w;
};

// The space between two paragraphs from the first one's space after and the second one's before.
thread_local bool g_spacing_max = false;
double Gap(double after, double before) { return g_spacing_max ? std::max(after, before) : after + before; }

// An anchored drawing or an absolutely positioned VML shape: not part of the line it is anchored in.
bool IsFloating(const model::ObjectData& o) {
  if (o.xml.find("<wp:inline") != std::string::npos) return false;
  if (o.xml.find("<wp:anchor") != std::string::npos) return true;
  return o.xml.find("position:absolute") != std::string::npos;
}

SectionGeom Geometry(const model::SectionProps* s) {
  static const model::SectionProps kDefault;
  if (!s) s = &kDefault;
  SectionGeom g;
  g.props = s;
  g.page_w = s->page_width;
  g.page_h = s->page_height;
  g.top = s->margin_top;
  g.bottom = s->page_height - s->margin_bottom;
  if (g.bottom - g.top < 720) g.bottom = g.top + 720;
  g.left = s->margin_left + s->margin_gutter;
  double text_w = s->page_width - s->margin_left - s->margin_right - s->margin_gutter;
  if (text_w < 720) text_w = 720;
  int n = std::max(1, s->columns);
  if (n > 1 && static_cast<int>(s->column_widths.size()) == n) {
    double x = g.left;
    for (int i = 0; i < n; ++i) {
      g.col_x.push_back(x);
      g.col_w.push_back(s->column_widths[i]);
      x += s->column_widths[i] + s->column_space;
    }
  } else {
    double w = (text_w - (n - 1) * static_cast<double>(s->column_space)) / n;
    if (w < 360) {
      n = 1;
      w = text_w;
    }
    for (int i = 0; i < n; ++i) {
      g.col_x.push_back(g.left + i * (w + s->column_space));
      g.col_w.push_back(w);
    }
  }
  return g;
}


}  // namespace

class TextLayout::Impl {
 public:
  explicit Impl(TextLayoutOptions o) : options_(o) {}

  void Rebuild(const model::Document& doc, const Edit* edit);

  TextLayoutOptions options_;
  model::Document doc_;
  std::unique_ptr<model::Resolver> resolver_;
  FontCache fonts_;
  std::map<std::tuple<const model::CharProps*, std::string, const model::TableProps*>, std::unique_ptr<RunStyle>> styles_;
  std::unique_ptr<icu::BreakIterator> line_breaker_;

  std::vector<RunRef> runs_;
  std::vector<ParaInfo> paras_;
  std::vector<ParaM> measured_;
  std::vector<model::SectionProps const*> sections_;
  std::vector<Item> body_;
  std::map<int, double> note_heights_;

  std::vector<LaidOutPage> pages_;
  std::vector<LineEntry> lines_;
  int paragraphs_measured_ = 0;
  int pages_placed_ = 0;

  // Building blocks.
  // Documents laid out before, held while the style cache may be keyed by their objects'
  // addresses; dropped together with the cache when they pile up.
  std::vector<model::Document> history_;
  void CollectParagraphs();
  void ParseBody();
  Item ParseTableItem(std::size_t& i, int depth);
  const RunStyle& StyleFor(const model::CharProps& props, const model::ParaProps* para, const model::TableProps* table);
  const RunStyle& LabelStyle(const model::CharProps& props, const ParaInfo& info, const model::ParaProps* para);
  // Label formatting per mark formatting and list level.
  std::map<std::tuple<const void*, int, std::string>, std::unique_ptr<model::CharProps>> label_props_;
  void Glyphs(const ParaM& m, const LineM& lm, int para, LaidOutLine& out);
  struct PageState;
  void PlacePara(PageState& ps, std::size_t k, std::size_t from_line = 0);
  void PlaceTable(PageState& ps, const Table& t, std::size_t k);
  std::vector<Pos> page_starts_;
  ParaM& Measure(int para, double width);
  void MeasureInto(ParaM& m, const ParaInfo& info, double width);
  double NoteHeight(int id, double width);
  void FlowSlices(const std::vector<Item>& items, double width, double x, int depth, std::vector<Slice>& out,
                  double& height);
  void TableSlices(const Table& t, double width, double x, int depth, std::vector<Slice>& out, double& height);
  std::vector<double> CellWidths(const Table& t, const Row& r, double width) const;
  double SpaceBefore(int para, int prev, bool at_top) const;
  // Room a paragraph's top or bottom border takes (line and padding); none inside a group of
  // paragraphs with the same borders.
  double BorderTop(int para, int prev) const;
  double BorderBottom(int para, int next) const;
  double SpaceAfter(int para, int next) const;

  // Pagination. Each page records where its first line came from, so that pagination can
  // resume there after an edit and stop where it meets the old pages again.
  struct Resume {
    std::size_t item = 0, line = 0;
    int section = -1, prev_para = -1;
    bool top_by_flow = false;
    bool ok = false;  // false: the page starts in a table, or is blank
  };
  struct OldPages {
    std::vector<LaidOutPage> pages;
    std::vector<LineEntry> lines;
    std::vector<Resume> resume;
    std::size_t restart_page = 0;       // 1-based old page to place again from; 0: from the start
    std::size_t first_item_after = 0;   // first body item (new numbering) that may align
    std::ptrdiff_t item_delta = 0, para_delta = 0, section_delta = 0;
    Pos delta = 0;                      // how far positions after the edit moved
  };
  std::vector<Resume> resume_;
  std::size_t body_size_before_ = 0;
  void Paginate(OldPages* old = nullptr);
};

namespace {

const model::SectionProps* SectionOfMark(const Attributes* a) {
  if (!a || !a->mark || !a->mark->para) return nullptr;
  return a->mark->para->section.get();
}

}  // namespace

const RunStyle& TextLayout::Impl::StyleFor(const model::CharProps& props, const model::ParaProps* para,
                                           const model::TableProps* table) {
  auto key = std::make_tuple(&props, para && para->style ? *para->style : std::string(), table);
  auto it = styles_.find(key);
  if (it != styles_.end()) return *it->second;
  auto rs = std::make_unique<RunStyle>();
  rs->ch = resolver_->Char(props, para, table);
  const EffectiveChar& c = rs->ch;
  auto fill = [&](RunStyle& r, const std::string& family, bool bold, bool italic, int size) {
    r.face = &fonts_.Get(family, bold, italic);
    r.size = size > 0 ? size : 20;
    if (c.vert_align != model::VertAlign::Baseline) r.size = std::max(2, static_cast<int>(std::lround(r.size * 0.65)));
    double scale = r.face->Scale(size > 0 ? size : 20);
    r.ascent = r.face->ascent() * scale;
    r.descent = r.face->descent() * scale;
    if (c.position > 0) r.ascent += c.position * 10.0;
    if (c.position < 0) r.descent -= c.position * 10.0;
    r.hidden = c.vanish;
  };
  std::string family = !c.font_ascii.empty() ? c.font_ascii : c.font_h_ansi;
  fill(*rs, family, c.bold, c.italic, c.size);
  rs->complex = std::make_unique<RunStyle>();
  rs->complex->ch = c;
  fill(*rs->complex, c.font_cs.empty() ? family : c.font_cs, c.bold_cs, c.italic_cs, c.size_cs);
  return *styles_.emplace(key, std::move(rs)).first->second;
}

void TextLayout::Impl::CollectParagraphs() {
  runs_.clear();
  paras_.clear();
  sections_.clear();
  const model::Story& story = doc_.main;
  std::size_t para_run_begin = 0;
  Pos para_start = 0;
  story.ForEachRun(0, story.Length(), [&](Pos start, std::u16string_view text, const Attributes& attrs) {
    // Runs are split so that a paragraph-ending character ends its run.
    std::size_t from = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
      char16_t ch = text[k];
      if ((ch == model::kParagraphMark || ch == model::kCellOrRowMark) && attrs.mark) {
        runs_.push_back({start + static_cast<Pos>(from), text.substr(from, k + 1 - from), &attrs});
        from = k + 1;
        ParaInfo p;
        p.start = para_start;
        p.end = start + static_cast<Pos>(k) + 1;
        p.mark = &attrs;
        p.depth = attrs.mark->table_depth;
        p.kind = attrs.mark->kind;
        p.run_begin = para_run_begin;
        p.run_end = runs_.size();
        paras_.push_back(std::move(p));
        para_run_begin = runs_.size();
        para_start = start + static_cast<Pos>(k) + 1;
      }
    }
    if (from < text.size()) runs_.push_back({start + static_cast<Pos>(from), text.substr(from), &attrs});
  });
  if (para_start < story.Length() || paras_.empty()) {
    // Characters after the last mark (a story under construction): one more paragraph.
    ParaInfo p;
    p.start = para_start;
    p.end = story.Length();
    p.run_begin = para_run_begin;
    p.run_end = runs_.size();
    paras_.push_back(std::move(p));
  }

  // Sections: a mark carrying section properties ends its section; the last holds the rest.
  int section = 0;
  for (auto& p : paras_) {
    p.section = section;
    if (p.depth == 0) {
      if (const auto* s = SectionOfMark(p.mark)) {
        sections_.push_back(s);
        ++section;
      }
    }
  }
  // Paragraphs after the last mark with section properties (a document built in code) form a
  // section with the defaults.
  if (static_cast<int>(sections_.size()) <= section) sections_.push_back(nullptr);
  for (auto& p : paras_) p.section = std::min<int>(p.section, static_cast<int>(sections_.size()) - 1);
}

// Tables: consecutive paragraphs deeper than the flow they stand in; a row ends with its row mark
// and a cell with its cell mark, at the table's depth.
Item TextLayout::Impl::ParseTableItem(std::size_t& i, int depth) {
  auto table = std::make_shared<Table>();
  table->first_para = static_cast<int>(i);
  const std::size_t n = paras_.size();
  while (i < n && paras_[i].depth >= depth) {
    std::size_t row_begin = i;
    Row row;
    Cell cell;
    bool row_done = false;
    while (i < n && paras_[i].depth >= depth && !row_done) {
      ParaInfo& p = paras_[i];
      if (p.depth > depth) {
        cell.items.push_back(ParseTableItem(i, depth + 1));
        continue;
      }
      if (p.kind == model::MarkKind::Row) {
        row.mark_para = static_cast<int>(i);
        row.props = p.mark && p.mark->mark ? p.mark->mark->row.get() : nullptr;
        if (!cell.items.empty()) row.cells.push_back(std::move(cell));
        cell = Cell();
        row_done = true;
        ++i;
        break;
      }
      cell.items.push_back(Item{static_cast<int>(i), nullptr});
      if (p.kind == model::MarkKind::Cell) {
        cell.props = p.mark && p.mark->mark ? p.mark->mark->cell.get() : nullptr;
        row.cells.push_back(std::move(cell));
        cell = Cell();
      }
      ++i;
    }
    if (!cell.items.empty()) row.cells.push_back(std::move(cell));
    const model::TableProps* tp = row.props ? row.props->table.get() : nullptr;
    if (!table->rows.empty() && tp && table->props && tp != table->props) {
      // A row of another table: it starts the next one.
      i = row_begin;
      break;
    }
    if (!table->props) table->props = tp;
    table->rows.push_back(std::move(row));
    if (!row_done) break;
  }
  // The paragraphs of the table learn their table, for table styles.
  for (std::size_t k = static_cast<std::size_t>(table->first_para); k < i; ++k)
    if (paras_[k].depth == depth && !paras_[k].table) paras_[k].table = table->props;
  return Item{-1, table};
}

void TextLayout::Impl::ParseBody() {
  body_.clear();
  std::size_t i = 0;
  while (i < paras_.size()) {
    if (paras_[i].depth <= 0) {
      body_.push_back(Item{static_cast<int>(i), nullptr});
      ++i;
    } else {
      std::size_t before = i;
      body_.push_back(ParseTableItem(i, 1));
      if (i == before) ++i;
    }
  }
}

// Line filling of one paragraph at `width`: pieces first (words, spaces, tabs, breaks), then
// greedy lines.
void TextLayout::Impl::MeasureInto(ParaM& m, const ParaInfo& info, double width) {
  ++paragraphs_measured_;
  m.start = info.start;
  m.end = info.end;
  m.mark_attrs = info.mark;
  m.label = info.label;
  m.width = width;
  m.lines.clear();
  m.pieces.clear();
  m.measured = true;
  const EffectivePara& ep = info.ep;
  static const model::CharProps kNoProps;
  const model::ParaProps* pp = info.mark && info.mark->mark ? info.mark->mark->para.get() : nullptr;

  // The paragraph's text and break opportunities.
  std::u16string text;
  text.reserve(static_cast<std::size_t>(info.end - info.start));
  for (std::size_t r = info.run_begin; r < info.run_end; ++r) text.append(runs_[r].text);
  std::vector<char> can_break(text.size() + 1, 0);
  if (!text.empty()) {
    if (!line_breaker_) {
      UErrorCode st = U_ZERO_ERROR;
      line_breaker_.reset(icu::BreakIterator::createLineInstance(icu::Locale::getEnglish(), st));
    }
    icu::UnicodeString us(false, text.data(), static_cast<std::int32_t>(text.size()));
    line_breaker_->setText(us);
    for (std::int32_t b = line_breaker_->first(); b != icu::BreakIterator::DONE; b = line_breaker_->next())
      can_break[static_cast<std::size_t>(b)] = 1;
  }

  // The list label stands first.
  if (!info.label.empty()) {
    model::CharProps lp = info.mark ? *info.mark->props : kNoProps;
    if (ep.numbering) {
      if (const auto* lvl = resolver_->Level(*ep.numbering)) model::Overlay(lp, lvl->rpr);
    }
    const RunStyle& st = LabelStyle(lp, info, pp);
    Piece pc;
    pc.start = pc.end = info.start;
    pc.kind = PK::Label;
    pc.style = &st;
    pc.label = info.label;
    pc.width = st.face->Shape(info.label).advance * st.face->Scale(st.size);
    pc.ascent = st.ascent;
    pc.descent = st.descent;
    m.pieces.push_back(std::move(pc));
    std::string suffix = "tab";
    if (ep.numbering)
      if (const auto* lvl = resolver_->Level(*ep.numbering)) suffix = lvl->suffix;
    if (suffix == "tab") {
      Piece t;
      t.start = t.end = info.start;
      t.kind = PK::Tab;
      t.label_tab = true;
      t.style = &st;
      t.ascent = st.ascent;
      t.descent = st.descent;
      m.pieces.push_back(t);
    } else if (suffix == "space") {
      Piece s;
      s.start = s.end = info.start;
      s.kind = PK::Space;
      s.style = &st;
      s.width = st.face->Shape(u" ").advance * st.face->Scale(st.size);
      m.pieces.push_back(s);
    }
  }

  // Pieces from the runs.
  std::size_t off = 0;
  for (std::size_t r = info.run_begin; r < info.run_end; ++r) {
    const RunRef& run = runs_[r];
    const Attributes* a = run.attrs;
    const RunStyle& st = StyleFor(a->props ? *a->props : kNoProps, pp, info.table);
    const double scale = st.face->Scale(st.size);
    const double spacing = st.ch.spacing;
    std::size_t k = 0;
    while (k < run.text.size()) {
      std::size_t g = off + k;  // offset in the paragraph text
      char16_t c = run.text[k];
      Piece pc;
      pc.start = run.start + static_cast<Pos>(k);
      pc.style = &st;
      pc.attrs = a;
      pc.break_before = can_break[g] != 0;
      pc.ascent = st.ascent;
      pc.descent = st.descent;
      std::size_t len = 1;
      if (st.hidden && c != model::kParagraphMark && c != model::kCellOrRowMark) {
        while (k + len < run.text.size() && run.text[k + len] != model::kParagraphMark &&
               run.text[k + len] != model::kCellOrRowMark)
          ++len;
        pc.kind = PK::Hidden;
        pc.ascent = pc.descent = 0;
        pc.break_before = false;
      } else if (c == model::kParagraphMark || c == model::kCellOrRowMark) {
        pc.kind = PK::Mark;
      } else if (c == model::kTab) {
        pc.kind = PK::Tab;
      } else if (c == model::kLineBreak) {
        pc.kind = PK::LineBreak;
      } else if (c == model::kPageBreak) {
        pc.kind = info.depth > 0 ? PK::LineBreak : PK::PageBreak;
      } else if (c == model::kColumnBreak) {
        pc.kind = info.depth > 0 ? PK::LineBreak : PK::ColumnBreak;
      } else if (c == model::kObjectChar && a->object) {
        pc.kind = PK::Object;
        if (IsFloating(*a->object)) {
          // Positioned on the page, outside the line: no width in it. Text wraps above and
          // below one that is wrapped top and bottom, or too wide to have text beside it, so
          // such a drawing takes its height here, in the paragraph it is anchored in.
          pc.width = 0;
          const std::string& x = a->object->xml;
          const double w = a->object->width_emu / 635.0, h = a->object->height_emu / 635.0;
          bool blocks = x.find("<wp:wrapTopAndBottom") != std::string::npos ||
                        (x.find("<wp:wrapNone") == std::string::npos && x.find("<wp:anchor") != std::string::npos &&
                         w > 0.6 * width);
          if (blocks && x.find("behindDoc=\"1\"") == std::string::npos) {
            pc.ascent = std::max(pc.ascent, h);
            pc.descent = 0;
          }
        } else {
          pc.width = a->object->width_emu / 635.0;
          pc.ascent = std::max(pc.ascent, a->object->height_emu / 635.0);
          pc.descent = 0;
        }
      } else if (c == model::kNoteReference && a->note) {
        pc.kind = PK::Note;
        pc.note = a->note->endnote ? -1 : a->note->id;
        // The reference shows as its number, raised.
        std::u16string num = u"1";
        if (!a->note->endnote) {
          int ordinal = 1;
          for (const auto& [id, story] : doc_.footnotes) {
            (void)story;
            if (id == a->note->id) break;
            if (id > 0) ++ordinal;
          }
          num.clear();
          for (char ch : std::to_string(ordinal)) num.push_back(static_cast<char16_t>(ch));
        }
        pc.width = st.face->Shape(num).advance * st.face->Scale(std::max(2, st.size * 2 / 3));
      } else if (c == u' ') {
        while (k + len < run.text.size() && run.text[k + len] == u' ' && !can_break[g + len]) ++len;
        pc.kind = PK::Space;
        pc.width = st.face->Shape(run.text.substr(k, len)).advance * scale + spacing * static_cast<double>(len);
      } else {
        while (k + len < run.text.size()) {
          char16_t d = run.text[k + len];
          if (can_break[g + len] || d == u' ' || d < 0x20 || d == model::kSoftHyphen) break;
          ++len;
        }
        pc.kind = PK::Text;
        std::u16string_view word = run.text.substr(k, len);
        if (IsComplexScript(word.front()) && st.complex) {
          const RunStyle& cs = *st.complex;
          pc.style = &cs;
          pc.ascent = cs.ascent;
          pc.descent = cs.descent;
          pc.width = cs.face->Shape(word).advance * cs.face->Scale(cs.size) + spacing * static_cast<double>(len);
          pc.end = pc.start + static_cast<Pos>(len);
          m.pieces.push_back(std::move(pc));
          k += len;
          continue;
        }
        if (st.ch.caps || st.ch.small_caps) {
          std::u16string up(word);
          for (auto& ch : up)
            if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - 32);
          double s = st.ch.small_caps && !st.ch.caps ? scale * 0.8 : scale;
          pc.width = st.face->Shape(up).advance * s;
        } else {
          pc.width = st.face->Shape(word).advance * scale;
        }
        pc.width += spacing * static_cast<double>(len);
      }
      pc.end = pc.start + static_cast<Pos>(len);
      // A line may break before and after an inline object (the object character has no
      // break opportunities of its own).
      if (pc.kind == PK::Object) pc.break_before = true;
      if (!m.pieces.empty() && m.pieces.back().kind == PK::Object && pc.kind != PK::Hidden) pc.break_before = true;
      m.pieces.push_back(std::move(pc));
      k += len;
    }
    off += run.text.size();
  }

  // Greedy lines.
  const double first = ep.ind_first_line;
  const double left = ep.ind_left;
  const double right_edge = width - ep.ind_right;
  const double tab_default = doc_.defs->settings.default_tab_stop > 0 ? doc_.defs->settings.default_tab_stop : 720;

  std::size_t i = 0;
  const std::size_t n = m.pieces.size();
  bool first_line = true;
  while (true) {
    LineM line;
    line.piece_begin = static_cast<int>(i);
    line.start = i < n ? m.pieces[i].start : info.end;
    const double start_x = std::max(0.0, left + (first_line ? first : 0.0));
    double x = start_x;
    // Pending aligned tab: text after it is placed against `stop`.
    bool pending = false;
    model::TabAlign pend_align = model::TabAlign::Left;
    double pend_stop = 0, pend_x0 = 0, pend_w = 0;
    std::size_t pend_piece = 0;
    auto resolve_pending = [&]() {
      if (!pending) return;
      double shift = 0;
      if (pend_align == model::TabAlign::Right || pend_align == model::TabAlign::Decimal)
        shift = std::max(0.0, pend_stop - pend_x0 - pend_w);
      else if (pend_align == model::TabAlign::Center)
        shift = std::max(0.0, pend_stop - pend_x0 - pend_w / 2);
      m.pieces[pend_piece].width = shift;
      double px = pend_x0 + shift;
      for (std::size_t q = pend_piece + 1; q < i; ++q) {
        m.pieces[q].x = px;
        px += m.pieces[q].width;
      }
      x = px;
      pending = false;
    };
    auto current_x = [&]() {
      if (!pending) return x;
      if (pend_align == model::TabAlign::Center) return std::max(pend_x0 + pend_w, pend_stop + pend_w / 2);
      return std::max(pend_x0 + pend_w, pend_stop);
    };
    std::size_t last_break = i;  // piece index where the line may end (a later piece starts the next)
    bool any_content = false;
    double used = 0;
    bool ended = false;
    while (i < n) {
      Piece& pc = m.pieces[i];
      if (pc.kind == PK::Mark) {
        pc.x = current_x();
        ++i;
        line.hard_end = true;
        ended = true;
        break;
      }
      if (pc.kind == PK::LineBreak || pc.kind == PK::PageBreak || pc.kind == PK::ColumnBreak) {
        pc.x = current_x();
        ++i;
        line.hard_end = true;
        line.ends_page = pc.kind == PK::PageBreak;
        line.ends_column = pc.kind == PK::ColumnBreak;
        ended = true;
        // A paragraph mark right after a page or column break stays on the break's line.
        if (pc.kind != PK::LineBreak && i < n && m.pieces[i].kind == PK::Mark) {
          m.pieces[i].x = current_x();
          ++i;
        }
        break;
      }
      if (pc.kind == PK::Hidden) {
        pc.x = current_x();
        ++i;
        continue;
      }
      if (pc.break_before && any_content && i > static_cast<std::size_t>(line.piece_begin)) last_break = i;
      if (pc.kind == PK::Space) {
        pc.x = current_x();
        if (pending) pend_w += pc.width; else x += pc.width;
        ++i;
        continue;
      }
      if (pc.kind == PK::Tab) {
        resolve_pending();
        // The next stop after x: the paragraph's stops, the hanging indent, then default stops.
        double stop = -1;
        model::TabAlign align = model::TabAlign::Left;
        for (const auto& t : ep.tabs) {
          if (t.align == model::TabAlign::Clear || t.align == model::TabAlign::Bar) continue;
          if (t.pos > x + 0.5) {
            stop = t.pos;
            align = t.align;
            break;
          }
        }
        if (first_line && first < 0 && left > x + 0.5 && (stop < 0 || left < stop)) {
          stop = left;
          align = model::TabAlign::Left;
        }
        // The tab after a list label goes to the level's own stop, even where the paragraph
        // clears that stop.
        if (pc.label_tab && ep.numbering) {
          if (const auto* lvl = resolver_->Level(*ep.numbering)) {
            for (const auto& t : lvl->ppr.tabs) {
              if (t.align == model::TabAlign::Clear || t.pos <= x + 0.5) continue;
              if (stop < 0 || t.pos < stop || align != model::TabAlign::Left) {
                stop = t.pos;
                align = model::TabAlign::Left;
              }
              break;
            }
          }
        }
        if (stop < 0) stop = (std::floor(x / tab_default + 1e-6) + 1) * tab_default;
        if (stop > right_edge && align == model::TabAlign::Left) {
          if (x < right_edge - 0.5 || !any_content) {
            stop = std::max(x, right_edge);
          } else {
            // No room: the tab starts the next line.
            break;
          }
        }
        pc.x = x;
        if (align == model::TabAlign::Left) {
          pc.width = stop - x;
          x = stop;
        } else {
          pending = true;
          pend_align = align;
          pend_stop = stop;
          pend_x0 = x;
          pend_w = 0;
          pend_piece = i;
        }
        any_content = true;
        ++i;
        used = current_x();
        continue;
      }
      // Text, objects, note references, labels. After a right or centred tab the text grows
      // leftwards from the stop until it meets the tab's start.
      double end_x = current_x() + pc.width;
      if (pending) {
        const double w = pend_w + pc.width;
        end_x = pend_align == model::TabAlign::Center ? std::max(pend_x0 + w, pend_stop + w / 2)
                                                      : std::max(pend_x0 + w, pend_stop);
      }
      // A right or centred stop past the right indent still holds its text (it reaches into the margin).
      const double limit = pending ? std::max(right_edge, pend_stop) : right_edge;
      if (end_x > limit + 0.01 && any_content) {
        if (last_break > static_cast<std::size_t>(line.piece_begin)) {
          i = last_break;
          break;
        }
      }
      if (end_x > right_edge + 0.01 && !any_content && pc.kind == PK::Text && pc.end - pc.start > 1) {
        // A word longer than the line: break it where it overflows.
        const RunStyle& st = *pc.style;
        const Shaped& sh = st.face->Shape(std::u16string_view(text).substr(
            static_cast<std::size_t>(pc.start - info.start), static_cast<std::size_t>(pc.end - pc.start)));
        double scale = st.face->Scale(st.size);
        double acc = current_x();
        Pos cut = pc.start + 1;
        for (const auto& g : sh.glyphs) {
          double w = g.advance * scale;
          if (acc + w > right_edge && g.cluster > 0) {
            cut = pc.start + g.cluster;
            break;
          }
          acc += w;
          cut = pc.start + g.cluster + 1;
        }
        if (cut < pc.end) {
          Piece rest = pc;
          rest.start = cut;
          rest.break_before = true;
          double frac = acc - current_x();
          rest.width = pc.width - frac;
          pc.end = cut;
          pc.width = frac;
          m.pieces.insert(m.pieces.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest);
          Piece& cur = m.pieces[i];
          cur.x = current_x();
          x += cur.width;
          ++i;
          any_content = true;
          used = current_x();
          break;
        }
      }
      Piece& cur = m.pieces[i];
      cur.x = current_x();
      if (pending) pend_w += cur.width; else x += cur.width;
      any_content = true;
      used = current_x();
      if (cur.kind == PK::Note && cur.note >= 0) line.notes.push_back(cur.note);
      ++i;
    }
    resolve_pending();
    if (!ended && i >= n) ended = true;
    line.piece_end = static_cast<int>(i);
    line.end = i < n ? m.pieces[i].start : info.end;
    if (line.end <= line.start && i < n) {
      // Nothing fitted: take the piece anyway so that the paragraph advances.
      line.end = m.pieces[i].end;
      ++i;
      line.piece_end = static_cast<int>(i);
    }
    // Notes that fell on lines taken back by a break are recounted.
    line.notes.clear();
    double object_h = 0;  // tallest object on the line: line spacing does not scale it
    for (int q = line.piece_begin; q < line.piece_end; ++q) {
      const Piece& pc = m.pieces[q];
      if (pc.kind == PK::Note && pc.note >= 0) line.notes.push_back(pc.note);
      if (pc.kind == PK::Hidden) continue;
      if (pc.kind == PK::Object) {
        object_h = std::max(object_h, pc.ascent);
        continue;
      }
      if (pc.kind == PK::Mark || pc.kind == PK::Label || pc.kind == PK::Text || pc.kind == PK::Object ||
          pc.kind == PK::Note || pc.kind == PK::Space || pc.kind == PK::Tab || pc.kind == PK::LineBreak ||
          pc.kind == PK::PageBreak || pc.kind == PK::ColumnBreak) {
        line.ascent = std::max(line.ascent, pc.ascent);
        line.descent = std::max(line.descent, pc.descent);
      }
    }
    if (line.ascent + line.descent <= 0) {
      // A line of hidden text only: the height of the paragraph mark's font.
      const RunStyle& st = StyleFor(info.mark && info.mark->props ? *info.mark->props : kNoProps, pp, info.table);
      line.ascent = st.ascent;
      line.descent = st.descent;
    }
    double natural = line.ascent + line.descent;
    const double with_objects = std::max(natural, object_h + line.descent);
    switch (ep.line_rule) {
      case model::LineRule::Auto:
        line.height = std::max(natural * (ep.line > 0 ? ep.line : 240) / 240.0, with_objects);
        break;
      case model::LineRule::Exact:
        line.height = ep.line > 0 ? ep.line : with_objects;
        break;
      case model::LineRule::AtLeast:
        line.height = std::max<double>(with_objects, ep.line);
        break;
    }
    line.ascent = std::max(line.ascent, object_h);
    line.x0 = start_x;
    line.avail = right_edge - start_x;
    line.used = used - start_x;
    m.lines.push_back(std::move(line));
    first_line = false;
    if (ended && i >= n) break;
  }
  if (!m.lines.empty()) m.lines.back().end = info.end;
  // Lines partition the paragraph.
  for (std::size_t l = 1; l < m.lines.size(); ++l) m.lines[l - 1].end = m.lines[l].start;
  if (!m.lines.empty()) m.lines.front().start = info.start;
}

ParaM& TextLayout::Impl::Measure(int para, double width) {
  ParaM& m = measured_[static_cast<std::size_t>(para)];
  const ParaInfo& info = paras_[static_cast<std::size_t>(para)];
  if (m.measured && std::abs(m.width - width) < 0.01 && m.start == info.start && m.end == info.end &&
      m.mark_attrs == info.mark && m.label == info.label)
    return m;
  MeasureInto(m, info, width);
  return m;
}

double TextLayout::Impl::NoteHeight(int id, double width) {
  auto it = note_heights_.find(id);
  if (it != note_heights_.end()) return it->second;
  double h = 0;
  auto st = doc_.footnotes.find(id);
  if (st != doc_.footnotes.end() && st->second.Length() > 0) {
    // The note laid out on its own, on a page as wide as the column and taller than any note.
    model::Document note;
    note.defs = doc_.defs;
    note.main = st->second;
    auto sect = std::make_shared<model::SectionProps>();
    sect->page_width = static_cast<Twips>(std::lround(width));
    sect->page_height = 31680;
    sect->margin_left = sect->margin_right = sect->margin_top = sect->margin_bottom = sect->margin_gutter = 0;
    const Pos last = note.main.Length() - 1;
    if (note.main.AttrsAt(last)->mark) {
      note.main.MapAttrs(last, last + 1, [&](const model::AttrPtr& attrs) {
        auto para = std::make_shared<model::ParaProps>(attrs->mark->para ? *attrs->mark->para : model::ParaProps{});
        para->section = sect;
        auto mark = std::make_shared<model::MarkProps>(*attrs->mark);
        mark->para = para;
        auto out = std::make_shared<model::Attributes>(*attrs);
        out->mark = mark;
        return model::AttrPtr(out);
      });
    }
    TextLayout sub;
    sub.Rebuild(note);
    for (const auto& pg : sub.Pages()) {
      double top = -1, bottom = 0;
      for (const auto& ln : pg.lines) {
        if (top < 0 || ln.y < top) top = ln.y;
        bottom = std::max(bottom, ln.y + ln.height);
      }
      if (top >= 0) h += bottom - top;
    }
  }
  note_heights_[id] = h;
  return h;
}

double TextLayout::Impl::SpaceBefore(int para, int prev, bool at_top) const {
  const ParaInfo& p = paras_[static_cast<std::size_t>(para)];
  double before = p.ep.before_auto ? (prev < 0 ? 0 : kAutoSpacing) : p.ep.space_before;
  if (prev >= 0 && p.ep.contextual_spacing && paras_[static_cast<std::size_t>(prev)].ep.style == p.ep.style) before = 0;
  (void)at_top;
  return before;
}

namespace {

double BorderExtent(const std::optional<model::BorderLine>& b) {
  if (!b || b->style == "none" || b->style == "nil") return 0;
  return b->space * 20.0 + b->size * 20.0 / 8.0;
}

}  // namespace

// Width in twips of the border `name` ("top", "insideH", ...) of a w:tblBorders element; 0 for none.
double TableBorder(const std::string& xml, const char* name) {
  const std::string open = std::string("<w:") + name + " ";
  auto at = xml.find(open);
  if (at == std::string::npos) return 0;
  auto end = xml.find('>', at);
  std::string tag = xml.substr(at, end == std::string::npos ? std::string::npos : end - at);
  auto attr = [&](const char* a) {
    std::string key = std::string(a) + "=\"";
    auto p = tag.find(key);
    if (p == std::string::npos) return std::string();
    p += key.size();
    return tag.substr(p, tag.find('"', p) - p);
  };
  std::string val = attr("w:val");
  if (val.empty() || val == "none" || val == "nil") return 0;
  return std::atoi(attr("w:sz").c_str()) * 20.0 / 8.0;
}

double TextLayout::Impl::BorderTop(int para, int prev) const {
  if (para < 0) return 0;
  const auto& b = paras_[static_cast<std::size_t>(para)].ep.borders;
  if (prev >= 0 && paras_[static_cast<std::size_t>(prev)].ep.borders == b) return BorderExtent(b.between);
  return BorderExtent(b.top);
}

double TextLayout::Impl::BorderBottom(int para, int next) const {
  if (para < 0) return 0;
  const auto& b = paras_[static_cast<std::size_t>(para)].ep.borders;
  if (next >= 0 && paras_[static_cast<std::size_t>(next)].ep.borders == b) return 0;
  return BorderExtent(b.bottom);
}

double TextLayout::Impl::SpaceAfter(int para, int next) const {
  const ParaInfo& p = paras_[static_cast<std::size_t>(para)];
  double after = p.ep.after_auto ? kAutoSpacing : p.ep.space_after;
  if (next >= 0 && p.ep.contextual_spacing && paras_[static_cast<std::size_t>(next)].ep.style == p.ep.style) after = 0;
  return after;
}

std::vector<double> TextLayout::Impl::CellWidths(const Table& t, const Row& r, double width) const {
  std::vector<double> out;
  const auto* tp = t.props;
  std::vector<Twips> grid = tp ? tp->grid : std::vector<Twips>{};
  int col = r.props ? r.props->grid_before : 0;
  bool grid_ok = !grid.empty();
  for (const Cell& c : r.cells) {
    int span = c.props ? std::max(1, c.props->grid_span) : 1;
    double w = 0;
    if (grid_ok && col + span <= static_cast<int>(grid.size())) {
      for (int k = col; k < col + span; ++k) w += grid[static_cast<std::size_t>(k)];
    } else if (c.props && c.props->width && c.props->width_type == "dxa") {
      w = *c.props->width;
    } else {
      w = width / std::max<std::size_t>(1, r.cells.size());
    }
    col += span;
    out.push_back(w);
  }
  return out;
}

// Lays out items one under another without page breaks (a table cell): every line as a slice.
void TextLayout::Impl::FlowSlices(const std::vector<Item>& items, double width, double x, int depth,
                                  std::vector<Slice>& out, double& height) {
  double y = 0;
  int prev = -1;
  double prev_after = 0;
  for (std::size_t k = 0; k < items.size(); ++k) {
    const Item& it = items[k];
    if (it.table) {
      y += prev_after + BorderBottom(prev, -1);
      prev_after = 0;
      double h = 0;
      std::size_t first = out.size();
      TableSlices(*it.table, width, x, depth + 1, out, h);
      for (std::size_t s = first; s < out.size(); ++s) out[s].y += y;
      y += h;
      prev = -1;
      continue;
    }
    int next = (k + 1 < items.size() && !items[k + 1].table) ? items[k + 1].para : -1;
    ParaM& m = Measure(it.para, width);
    double before = SpaceBefore(it.para, prev, prev < 0);
    if (prev < 0 && k == 0) before = paras_[static_cast<std::size_t>(it.para)].ep.before_auto ? 0 : before;
    y += Gap(prev_after, before) + BorderBottom(prev, it.para) + BorderTop(it.para, prev);
    for (std::size_t l = 0; l < m.lines.size(); ++l) {
      out.push_back(Slice{y, m.lines[l].height, x, it.para, static_cast<int>(l), depth});
      y += m.lines[l].height;
    }
    prev_after = SpaceAfter(it.para, next);
    prev = it.para;
  }
  y += prev_after + BorderBottom(prev, -1);
  height = y;
}

void TextLayout::Impl::TableSlices(const Table& t, double width, double x, int depth, std::vector<Slice>& out,
                                   double& height) {
  double y = 0;
  const std::string borders = t.props ? resolver_->Table(*t.props).borders_xml : std::string();
  for (std::size_t ri = 0; ri < t.rows.size(); ++ri) {
    const Row& r = t.rows[ri];
    // The horizontal rule above the row is part of its height.
    y += TableBorder(borders, ri == 0 ? "top" : "insideH");
    std::vector<double> widths = CellWidths(t, r, width);
    double row_h = 0;
    std::size_t first = out.size();
    double cx = x;
    for (std::size_t c = 0; c < r.cells.size(); ++c) {
      double h = 0;
      std::size_t cf = out.size();
      FlowSlices(r.cells[c].items, std::max(60.0, widths[c] - 2 * kCellMargin), cx + kCellMargin, depth, out, h);
      (void)cf;
      row_h = std::max(row_h, h);
      cx += widths[c];
    }
    if (r.props && r.props->height) {
      if (r.props->height_rule == "exact") row_h = *r.props->height;
      else row_h = std::max<double>(row_h, *r.props->height);
    }
    for (std::size_t s = first; s < out.size(); ++s) out[s].y += y;
    if (r.mark_para >= 0) out.push_back(Slice{y + row_h, 0, x, r.mark_para, -1, depth});
    y += row_h;
  }
  if (!t.rows.empty()) y += TableBorder(borders, "bottom");
  height = y;
}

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

  explicit PageState(Impl& l) : L(l) {}

  double Bottom() const { return geom.bottom - notes; }
  bool PageHasLines() const { return !L.pages_.empty() && !L.pages_.back().lines.empty(); }
  double ColX() const { return geom.col_x[static_cast<std::size_t>(column)]; }
  double ColW() const { return geom.col_w[static_cast<std::size_t>(column)]; }

  void NewPage() {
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
    column = 0;
    y = geom.top;
    notes = 0;
    page_empty = true;
    prev_after = 0;
  }
  void NextColumn(bool by_flow) {
    if (column + 1 < static_cast<int>(geom.col_x.size())) {
      ++column;
      y = geom.top;
      page_empty = true;
      prev_after = 0;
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
    if (first) {
      NewPage();
      top_by_flow = false;
      return;
    }
    model::SectionBreak type = sp ? sp->type : model::SectionBreak::NextPage;
    switch (type) {
      case model::SectionBreak::Continuous: {
        // Same page; the new columns start under what is there.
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
        NextColumn(false);
        break;
      case model::SectionBreak::NextPage:
        NewPage();
        break;
      case model::SectionBreak::EvenPage:
      case model::SectionBreak::OddPage: {
        NewPage();
        bool even = L.pages_.size() % 2 == 0;
        if (even != (type == model::SectionBreak::EvenPage)) NewPage();
        break;
      }
    }
    top_by_flow = false;
  }

  void Emit(int para, int line, double x, double top, double h, int depth) {
    if (stop) return;
    if (L.pages_.back().lines.empty()) {
      Resume r{cur_item, static_cast<std::size_t>(std::max(line, 0)), section, prev_para, top_by_flow, !in_table};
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
      out.baseline = top + lm.ascent + (h - lm.ascent - lm.descent > 0 && L.paras_[static_cast<std::size_t>(para)].ep.line_rule != model::LineRule::Auto ? (h - lm.ascent - lm.descent) : 0);
      if (L.options_.glyphs) L.Glyphs(m, lm, para, out);
    }
    out.y = top;
    out.height = h;
    out.column = column;
    out.table_depth = depth;
    L.lines_.push_back({out.source, pg.number});
    pg.lines.push_back(std::move(out));
  }
};

const RunStyle& TextLayout::Impl::LabelStyle(const model::CharProps& props, const ParaInfo& info,
                                             const model::ParaProps* para) {
  int level_key = info.ep.numbering ? info.ep.numbering->num_id * 16 + info.ep.numbering->level : 0;
  auto key = std::make_tuple(static_cast<const void*>(info.mark ? info.mark->props.get() : nullptr), level_key,
                             para && para->style ? *para->style : std::string());
  auto it = label_props_.find(key);
  if (it == label_props_.end()) it = label_props_.emplace(key, std::make_unique<model::CharProps>(props)).first;
  return StyleFor(*it->second, para, info.table);
}

void TextLayout::Impl::Glyphs(const ParaM& m, const LineM& lm, int para, LaidOutLine& out) {
  const ParaInfo& info = paras_[static_cast<std::size_t>(para)];
  double origin = out.x - lm.x0;  // the flow's left edge
  double shift = 0, per_space = 0;
  double extra = std::max(0.0, lm.avail - lm.used);
  bool last = lm.hard_end;
  switch (info.ep.jc) {
    case model::Justification::Center: shift = extra / 2; break;
    case model::Justification::Right: shift = extra; break;
    case model::Justification::Both:
    case model::Justification::Distribute:
      if (!last || info.ep.jc == model::Justification::Distribute) {
        int spaces = 0;
        int last_text = lm.piece_end - 1;
        while (last_text >= lm.piece_begin && m.pieces[static_cast<std::size_t>(last_text)].kind != PK::Text) --last_text;
        for (int q = lm.piece_begin; q < last_text; ++q)
          if (m.pieces[static_cast<std::size_t>(q)].kind == PK::Space) spaces += m.pieces[static_cast<std::size_t>(q)].end - m.pieces[static_cast<std::size_t>(q)].start;
        if (spaces > 0) per_space = extra / spaces;
      }
      break;
    default: break;
  }
  double added = 0;
  for (int q = lm.piece_begin; q < lm.piece_end; ++q) {
    const Piece& pc = m.pieces[static_cast<std::size_t>(q)];
    if (pc.kind == PK::Hidden || pc.kind == PK::Mark || pc.kind == PK::LineBreak || pc.kind == PK::PageBreak ||
        pc.kind == PK::ColumnBreak)
      continue;
    const RunStyle& st = *pc.style;
    GlyphRun run;
    run.kind = pc.kind == PK::Label ? RunKind::ListLabel
               : pc.kind == PK::Tab ? RunKind::Tab
               : pc.kind == PK::Object ? RunKind::Object
               : pc.kind == PK::Note ? RunKind::NoteReference
                                     : RunKind::Text;
    run.font_file = st.face->file();
    run.face_index = st.face->index();
    run.size_pt = st.size / 2.0;
    run.automatic_color = st.ch.color.automatic;
    run.color = st.ch.color.rgb;
    run.bold = st.ch.bold;
    run.italic = st.ch.italic;
    run.underline = st.ch.underline;
    run.strike = st.ch.strike;
    run.dstrike = st.ch.dstrike;
    run.inserted = pc.attrs && pc.attrs->insertion;
    run.deleted = pc.attrs && pc.attrs->deletion;
    run.x = origin + pc.x + shift + added;
    double w = pc.width;
    if (pc.kind == PK::Space && q < lm.piece_end - 1) w += per_space * (pc.end - pc.start);
    run.width = w;
    run.baseline = out.baseline;
    if (st.ch.vert_align == model::VertAlign::Superscript) run.baseline -= st.ascent * 0.35;
    if (st.ch.vert_align == model::VertAlign::Subscript) run.baseline += st.ascent * 0.15;
    run.source = {pc.start, pc.end};
    if (pc.kind == PK::Label) {
      run.text = pc.label;
    } else if (pc.kind == PK::Text || pc.kind == PK::Space) {
      run.text = doc_.main.Text(pc.start, pc.end);
    }
    if (!run.text.empty()) {
      const Shaped& sh = st.face->Shape(run.text);
      double scale = st.face->Scale(st.size);
      double gx = run.x;
      for (const auto& g : sh.glyphs) {
        run.glyphs.push_back({g.id, gx, g.advance * scale, pc.start + g.cluster});
        gx += g.advance * scale;
      }
    }
    added += w - pc.width;
    out.runs.push_back(std::move(run));
  }
}

void TextLayout::Impl::PlacePara(PageState& ps, std::size_t k, std::size_t from_line) {
  const int p = body_[k].para;
  ps.cur_item = k;
  ps.in_table = false;
  const ParaInfo& info = paras_[static_cast<std::size_t>(p)];
  const EffectivePara& ep = info.ep;
  ParaM& m = Measure(p, ps.ColW());
  const double body_h = ps.geom.bottom - ps.geom.top;

  if (from_line == 0 && ep.page_break_before && ps.PageHasLines()) {
    ps.NewPage();
    ps.top_by_flow = false;
  }

  // Keep with next: this paragraph and the chain after it, up to the first lines of the
  // paragraph that ends the chain, go to the next page when they do not fit here.
  bool chain_start = ep.keep_next && (k == 0 || body_[k - 1].table ||
                                      !paras_[static_cast<std::size_t>(body_[k - 1].para)].ep.keep_next);
  if (from_line == 0 && chain_start && !ps.page_empty) {
    double need = 0;
    for (std::size_t j = k; j < body_.size(); ++j) {
      if (body_[j].table) {
        const Table& t = *body_[j].table;
        if (!t.rows.empty()) {
          std::vector<Slice> sl;
          double h = 0;
          Table first_row;
          first_row.props = t.props;
          first_row.rows.push_back(t.rows.front());
          TableSlices(first_row, ps.ColW(), 0, 1, sl, h);
          need += h;
        }
        break;
      }
      int q = body_[j].para;
      const ParaInfo& qi = paras_[static_cast<std::size_t>(q)];
      if (qi.section != info.section) break;
      ParaM& qm = Measure(q, ps.ColW());
      if (j > k) need += SpaceBefore(q, body_[j - 1].para, false) + SpaceAfter(body_[j - 1].para, q);
      bool last = !qi.ep.keep_next || j + 1 == body_.size();
      std::size_t lines = qm.lines.size();
      if (last && j > k) lines = qi.ep.widow_control ? (lines <= 3 ? lines : 2) : 1;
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
    double gap = Gap(ps.prev_para >= 0 ? SpaceAfter(ps.prev_para, p) : 0.0, SpaceBefore(p, ps.prev_para, false));
    if (ps.y + gap + need > ps.Bottom() + 0.01 && need <= body_h) ps.NextColumn(true);
  }

  auto gap_here = [&]() {
    // Space before is dropped at the top of a page the text flowed onto, kept after a break.
    if (ps.page_empty) return (ps.top_by_flow ? 0.0 : SpaceBefore(p, ps.prev_para, true)) + BorderTop(p, -1);
    double after = ps.prev_para >= 0 ? SpaceAfter(ps.prev_para, p) : 0.0;
    return Gap(after, SpaceBefore(p, ps.prev_para, false)) + BorderBottom(ps.prev_para, p) + BorderTop(p, ps.prev_para);
  };

  const std::size_t n = m.lines.size();
  if (from_line == 0 && ep.keep_lines && !ps.page_empty) {
    double total = gap_here();
    for (const auto& ln : m.lines) total += ln.height;
    double lines_h = total - gap_here();
    if (ps.y + total > ps.Bottom() + 0.01 && lines_h <= body_h) ps.NextColumn(true);
  }

  const double body_w = ps.ColW();
  (void)body_w;
  std::size_t l = std::min(from_line, n);
  bool first_piece = from_line == 0;
  while (l < n) {
    double gap = first_piece ? gap_here() : 0.0;
    double y = ps.y + gap;
    double notes = ps.notes;
    std::size_t fit = 0;
    bool hard = false;
    for (std::size_t j = l; j < n; ++j) {
      const LineM& ln = m.lines[j];
      double nh = 0;
      for (int id : ln.notes) nh += NoteHeight(id, ps.ColW());
      if (nh > 0 && notes == 0) nh += kNoteSeparator;
      if (y + ln.height > ps.geom.bottom - notes - nh + 0.01) break;
      y += ln.height;
      notes += nh;
      ++fit;
      if (ln.ends_page || ln.ends_column) {
        hard = true;
        break;
      }
    }
    bool all = hard || l + fit == n;
    if (!all && ep.widow_control && n >= 2) {
      if (l == 0 && fit == 1) {
        fit = 0;  // a first line alone at the bottom
      } else if (fit >= 1 && l + fit == n - 1) {
        fit -= 1;  // a last line alone at the top of the next
        if (l == 0 && fit == 1) fit = 0;
      }
    }
    if (fit == 0) {
      if (ps.page_empty) {
        fit = 1;  // nothing helps: the line goes here anyway
        hard = m.lines[l].ends_page || m.lines[l].ends_column;
      } else {
        ps.NextColumn(true);
        continue;
      }
    }
    if (first_piece) ps.y += gap;
    first_piece = false;
    for (std::size_t j = l; j < l + fit; ++j) {
      const LineM& ln = m.lines[j];
      double nh = 0;
      for (int id : ln.notes) nh += NoteHeight(id, ps.ColW());
      if (nh > 0 && ps.notes == 0) nh += kNoteSeparator;
      ps.Emit(p, static_cast<int>(j), ps.ColX(), ps.y, ln.height, 0);
      if (ps.stop) return;
      ps.y += ln.height;
      ps.notes += nh;
      ps.page_empty = false;
    }
    l += fit;
    const LineM& lastp = m.lines[l - 1];
    if (lastp.ends_page) {
      ps.NewPage();
      ps.top_by_flow = false;
    } else if (lastp.ends_column) {
      ps.NextColumn(false);
    } else if (l < n) {
      ps.NextColumn(true);
    }
  }
  ps.prev_para = p;
}

void TextLayout::Impl::PlaceTable(PageState& ps, const Table& t, std::size_t k) {
  ps.cur_item = k;
  ps.in_table = true;
  if (ps.prev_para >= 0 && !ps.page_empty) ps.y += SpaceAfter(ps.prev_para, -1) + BorderBottom(ps.prev_para, -1);
  ps.prev_para = -1;
  model::EffectiveTable et = t.props ? resolver_->Table(*t.props) : model::EffectiveTable{};
  const double indent = et.indent;

  // Header rows: repeated at the top of every page the table continues on.
  std::size_t headers = 0;
  while (headers < t.rows.size() && t.rows[headers].props && t.rows[headers].props->header) ++headers;
  double header_h = 0;

  // Header rows are not left alone at the bottom of a page: they go with the first line of the
  // first row after them.
  if (headers > 0 && headers < t.rows.size() && !ps.page_empty) {
    Table head;
    head.props = t.props;
    for (std::size_t r = 0; r <= headers; ++r) head.rows.push_back(t.rows[r]);
    std::vector<Slice> sl;
    double h = 0;
    TableSlices(head, ps.ColW(), 0, 1, sl, h);
    double need = 0;
    for (const auto& x : sl) {
      if (x.line < 0) continue;
      need = std::max(need, x.y + x.h);
    }
    // The body row counts with its first line only.
    double body_row_top = 0;
    for (const auto& x : sl)
      if (x.line < 0 && x.para == t.rows[headers - 1].mark_para) body_row_top = x.y;
    double first_line = 0;
    for (const auto& x : sl)
      if (x.line == 0 && x.y >= body_row_top - 0.01 && x.para != t.rows[headers].mark_para) first_line = std::max(first_line, x.h);
    need = std::min(need, body_row_top + first_line);
    if (ps.y + need > ps.Bottom() + 0.01 && need <= ps.geom.bottom - ps.geom.top) ps.NextColumn(true);
  }

  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    const Row& row = t.rows[r];
    const double width = ps.ColW();
    std::vector<double> widths = CellWidths(t, row, width);
    std::vector<std::vector<Slice>> cells(row.cells.size());
    // The horizontal rule above the row (and below the last) is part of its height.
    const double rule_above = TableBorder(et.borders_xml, r == 0 ? "top" : "insideH");
    const double rule_below = r + 1 == t.rows.size() ? TableBorder(et.borders_xml, "bottom") : 0.0;
    double row_h = 0;
    double cx = indent;
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
      double h = 0;
      FlowSlices(row.cells[c].items, std::max(60.0, widths[c] - 2 * kCellMargin), cx + kCellMargin, 1, cells[c], h);
      row_h = std::max(row_h, h);
      cx += widths[c];
    }
    bool exact = row.props && row.props->height && row.props->height_rule == "exact";
    if (row.props && row.props->height) row_h = exact ? *row.props->height : std::max<double>(row_h, *row.props->height);
    if (rule_above > 0 || rule_below > 0) {
      for (auto& cs : cells)
        for (auto& sl : cs) sl.y += rule_above;
      row_h += rule_above + rule_below;
    }
    if (r < headers) header_h += row_h;
    const bool cant_split = (row.props && row.props->cant_split) || exact || r < headers;
    const double body_h = ps.geom.bottom - ps.geom.top;

    if (ps.y + row_h > ps.Bottom() + 0.01 && !ps.page_empty) {
      bool first_fits = true;
      for (const auto& cs : cells)
        if (!cs.empty() && ps.y + cs.front().y + cs.front().h > ps.Bottom() + 0.01) first_fits = false;
      if (cant_split || !first_fits) {
        ps.NextColumn(true);
        if (r >= headers && headers > 0 && header_h < body_h / 2) ps.y += header_h;
      }
    }
    // Place the row, splitting it at the page bottom where it does not fit.
    std::vector<std::size_t> next(cells.size(), 0);
    std::vector<double> offset(cells.size(), 0);
    while (true) {
      double top = ps.y;
      double used = 0;
      bool placed_any = false;
      bool left = false;
      for (std::size_t c = 0; c < cells.size(); ++c) {
        auto& cs = cells[c];
        while (next[c] < cs.size()) {
          const Slice& s = cs[next[c]];
          double sy = s.y - offset[c];
          bool fits = top + sy + s.h <= ps.Bottom() + 0.01 || (cant_split && ps.page_empty);
          if (!fits && !(ps.page_empty && !placed_any && next[c] == 0)) break;
          ps.Emit(s.para, s.line, ps.ColX() + s.x, top + sy, s.h, s.depth);
          used = std::max(used, sy + s.h);
          placed_any = true;
          ++next[c];
        }
        if (next[c] < cs.size()) left = true;
      }
      if (!left) {
        double h = row_h;
        for (std::size_t c = 0; c < cells.size(); ++c) h = std::max(h, used);
        // A continued row is as tall as what remains of it.
        double rest = 0;
        for (std::size_t c = 0; c < cells.size(); ++c)
          if (!cells[c].empty()) rest = std::max(rest, cells[c].back().y + cells[c].back().h - offset[c]);
        ps.y = top + (offset == std::vector<double>(cells.size(), 0) ? row_h : std::max(rest, used));
        ps.page_empty = false;
        break;
      }
      if (!placed_any && !ps.page_empty) {
        // Nothing fits on this page: continue on the next.
      }
      for (std::size_t c = 0; c < cells.size(); ++c)
        offset[c] = next[c] < cells[c].size() ? cells[c][next[c]].y : 0;
      ps.page_empty = false;
      ps.NextColumn(true);
      if (headers > 0 && r >= headers && header_h < body_h / 2) ps.y += header_h;
    }
    if (row.mark_para >= 0) ps.Emit(row.mark_para, -1, ps.ColX() + indent, ps.y, 0, 1);
  }
}

void TextLayout::Impl::Paginate(OldPages* old) {
  pages_.clear();
  lines_.clear();
  resume_.clear();
  PageState ps(*this);
  std::size_t k0 = 0, line0 = 0;
  if (old && old->restart_page > 0) {
    // The pages before the restart page are the old ones, unchanged.
    const std::size_t r = old->restart_page - 1;  // 0-based
    pages_.assign(std::make_move_iterator(old->pages.begin()), std::make_move_iterator(old->pages.begin() + static_cast<std::ptrdiff_t>(r)));
    for (const auto& ln : old->lines)
      if (static_cast<std::size_t>(ln.page) <= r) lines_.push_back(ln);
    resume_.assign(old->resume.begin(), old->resume.begin() + static_cast<std::ptrdiff_t>(r));
    const Resume& st = old->resume[r];
    k0 = st.item;
    line0 = st.line;
    ps.section = st.section;
    ps.geom = Geometry(sections_[static_cast<std::size_t>(st.section)]);
    ps.prev_para = st.prev_para;
    ps.NewPage();
    ps.top_by_flow = st.top_by_flow;
  }
  const std::size_t placed_from = pages_.size();
  ps.old = old;
  for (std::size_t k = k0; k < body_.size() && !ps.stop; ++k) {
    const Item& it = body_[k];
    int first = it.para >= 0 ? it.para : it.table->first_para;
    ps.EnterSection(paras_[static_cast<std::size_t>(first)].section);
    if (it.table)
      PlaceTable(ps, *it.table, k);
    else
      PlacePara(ps, k, k == k0 ? line0 : 0);
  }
  pages_placed_ = static_cast<int>(pages_.size() - std::min(pages_.size(), placed_from)) + (old && old->restart_page > 0 ? 1 : 0);
  if (ps.stop) {
    // The rest are the old pages from the one met, moved by the edit.
    const int shift = static_cast<int>(pages_.size()) - static_cast<int>(ps.aligned_old);
    auto move_span = [&](model::Span& sp) {
      sp.start += old->delta;
      sp.end += old->delta;
    };
    for (std::size_t m = ps.aligned_old; m < old->pages.size(); ++m) {
      LaidOutPage pg = std::move(old->pages[m]);
      pg.number += shift;
      for (auto& ln : pg.lines) {
        move_span(ln.source);
        for (auto& run : ln.runs) {
          move_span(run.source);
          for (auto& g : run.glyphs) g.source += old->delta;
        }
      }
      pages_.push_back(std::move(pg));
      resume_.push_back(old->resume[m]);
      Resume& r = resume_.back();
      r.item = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(r.item) + old->item_delta);
      if (r.prev_para >= 0) r.prev_para += static_cast<int>(old->para_delta);
      r.section += static_cast<int>(old->section_delta);
    }
    for (const auto& ln : old->lines) {
      if (static_cast<std::size_t>(ln.page) <= ps.aligned_old) continue;
      LineEntry e = ln;
      move_span(e.source);
      e.page += shift;
      lines_.push_back(e);
    }
  }
  if (pages_.empty()) {
    ps.geom = Geometry(sections_.empty() ? nullptr : sections_.front());
    ps.NewPage();
  }
  resume_.resize(pages_.size());
  std::stable_sort(lines_.begin(), lines_.end(),
                   [](const LineEntry& a, const LineEntry& b) { return a.source.start < b.source.start; });
  page_starts_.assign(pages_.size() + 1, -1);
  for (const auto& ln : lines_) {
    Pos& s = page_starts_[static_cast<std::size_t>(ln.page)];
    if (s < 0 || ln.source.start < s) s = ln.source.start;
  }
  // A page without lines (a blank page before an odd or even section) starts where the next does.
  Pos next = doc_.main.Length();
  for (std::size_t pg = pages_.size(); pg >= 1; --pg) {
    if (page_starts_[pg] < 0) page_starts_[pg] = next;
    next = page_starts_[pg];
  }
}

void TextLayout::Impl::Rebuild(const model::Document& doc, const Edit* edit) {
  paragraphs_measured_ = 0;
  if (!doc_.defs || doc.defs != doc_.defs || history_.size() > 64) {
    styles_.clear();
    label_props_.clear();
    history_.clear();
    note_heights_.clear();
    resolver_ = std::make_unique<model::Resolver>(doc.defs);
  }
  history_.push_back(doc_);
  std::vector<ParaM> old = std::move(measured_);
  std::vector<ParaInfo> old_info = std::move(paras_);
  const bool same_defs = doc_.defs && doc.defs == doc_.defs;
  OldPages old_pages;
  old_pages.pages = std::move(pages_);
  old_pages.lines = std::move(lines_);
  old_pages.resume = std::move(resume_);
  const std::size_t old_body = body_.size();
  const std::size_t old_sections = sections_.size();
  doc_ = doc;
  if (!resolver_) resolver_ = std::make_unique<model::Resolver>(doc_.defs);
  note_heights_.clear();
  {
    // Word collapses the space between paragraphs to the larger of the two unless the document
    // switches that off.
    g_spacing_max = doc_.defs->settings.compat.count("doNotUseHTMLParagraphAutoSpacing") == 0 ||
                    doc_.defs->settings.compat.at("doNotUseHTMLParagraphAutoSpacing") == "0";
  }
  CollectParagraphs();
  ParseBody();
  model::ListCounter counter(*resolver_);
  static const model::ParaProps kNone;
  for (auto& p : paras_) {
    const model::ParaProps* pp = p.mark && p.mark->mark ? p.mark->mark->para.get() : nullptr;
    p.ep = resolver_->Para(pp ? *pp : kNone, p.table);
    p.label = counter.Next(p.ep);
  }
  measured_.assign(paras_.size(), ParaM());
  if (edit) {
    // Paragraphs the edit did not touch keep their measured lines, moved by the edit's length.
    const Pos delta = edit->inserted - edit->removed;
    const Pos old_edit_end = edit->at + edit->removed;
    const std::ptrdiff_t index_delta = static_cast<std::ptrdiff_t>(paras_.size()) - static_cast<std::ptrdiff_t>(old.size());
    for (std::size_t j = 0; j < old.size(); ++j) {
      ParaM& m = old[j];
      if (!m.measured) continue;
      std::ptrdiff_t target = -1;
      Pos shift = 0;
      if (m.end <= edit->at) {
        target = static_cast<std::ptrdiff_t>(j);
      } else if (m.start > old_edit_end || (m.start == old_edit_end && edit->removed + edit->inserted > 0 && m.start > edit->at)) {
        target = static_cast<std::ptrdiff_t>(j) + index_delta;
        shift = delta;
      }
      if (target < 0 || target >= static_cast<std::ptrdiff_t>(paras_.size())) continue;
      const ParaInfo& ni = paras_[static_cast<std::size_t>(target)];
      if (ni.start != m.start + shift || ni.end != m.end + shift || ni.mark != m.mark_attrs) continue;
      if (shift != 0) {
        m.start += shift;
        m.end += shift;
        for (auto& pc : m.pieces) {
          pc.start += shift;
          pc.end += shift;
        }
        for (auto& ln : m.lines) {
          ln.start += shift;
          ln.end += shift;
        }
      }
      measured_[static_cast<std::size_t>(target)] = std::move(m);
    }
  }
  if (!edit || !same_defs || old_pages.resume.size() != old_pages.pages.size()) {
    Paginate();
    return;
  }
  // Place pages again from a page that starts before the item holding the edit (and before
  // the one ahead of it, whose keep rules look at the edited one), and stop where a page starts
  // as an old one did after the edit.
  auto item_at = [&](Pos p) {
    auto it = std::upper_bound(paras_.begin(), paras_.end(), p, [](Pos v, const ParaInfo& pi) { return v < pi.end; });
    const int para = it == paras_.end() ? static_cast<int>(paras_.size()) - 1 : static_cast<int>(it - paras_.begin());
    std::size_t k = 0;
    for (std::size_t i = 0; i < body_.size(); ++i) {
      int first = body_[i].para >= 0 ? body_[i].para : body_[i].table->first_para;
      if (first > para) break;
      k = i;
    }
    return k;
  };
  const std::size_t ke = item_at(edit->at);
  const std::size_t kend = item_at(edit->at + edit->inserted);
  old_pages.first_item_after = kend + 2;
  old_pages.item_delta = static_cast<std::ptrdiff_t>(body_.size()) - static_cast<std::ptrdiff_t>(old_body);
  old_pages.para_delta = static_cast<std::ptrdiff_t>(paras_.size()) - static_cast<std::ptrdiff_t>(old_info.size());
  old_pages.section_delta = static_cast<std::ptrdiff_t>(sections_.size()) - static_cast<std::ptrdiff_t>(old_sections);
  old_pages.delta = edit->inserted - edit->removed;
  for (std::size_t m = old_pages.resume.size(); m-- > 0;) {
    const Resume& r = old_pages.resume[m];
    if (r.ok && r.item + 2 <= ke && r.section >= 0 && static_cast<std::size_t>(r.section) < sections_.size()) {
      old_pages.restart_page = m + 1;
      break;
    }
  }
  Paginate(&old_pages);
}

TextLayout::TextLayout(TextLayoutOptions options) : impl_(std::make_unique<Impl>(options)) {}
TextLayout::~TextLayout() = default;

void TextLayout::Rebuild(const model::Document& doc) { impl_->Rebuild(doc, nullptr); }
void TextLayout::Update(const model::Document& doc, const Edit& edit) { impl_->Rebuild(doc, &edit); }

std::int32_t TextLayout::PageCount() const { return std::max<std::int32_t>(1, static_cast<std::int32_t>(impl_->pages_.size())); }

Span TextLayout::LineAt(Pos p) const {
  const auto& lines = impl_->lines_;
  if (lines.empty()) return {0, 0};
  auto it = std::upper_bound(lines.begin(), lines.end(), p,
                             [](Pos v, const LineEntry& e) { return v < e.source.start; });
  if (it == lines.begin()) return lines.front().source;
  --it;
  return it->source;
}

std::int32_t TextLayout::PageOf(Pos p) const {
  const auto& lines = impl_->lines_;
  if (lines.empty()) return 1;
  auto it = std::upper_bound(lines.begin(), lines.end(), p,
                             [](Pos v, const LineEntry& e) { return v < e.source.start; });
  if (it == lines.begin()) return lines.front().page;
  --it;
  return it->page;
}

Pos TextLayout::PageStart(std::int32_t page) const {
  const auto& starts = impl_->page_starts_;
  if (page < 1 || static_cast<std::size_t>(page) >= starts.size()) return page < 1 ? 0 : impl_->doc_.main.Length();
  return starts[static_cast<std::size_t>(page)];
}

const std::vector<LaidOutPage>& TextLayout::Pages() const { return impl_->pages_; }
const std::vector<TextLayout::LineEntry>& TextLayout::Lines() const { return impl_->lines_; }
int TextLayout::ParagraphsMeasured() const { return impl_->paragraphs_measured_; }
int TextLayout::PagesPlaced() const { return impl_->pages_placed_; }

std::unique_ptr<DocumentLayout> MakeTextLayout() { return std::make_unique<TextLayout>(); }

}  // namespace engine::layout
