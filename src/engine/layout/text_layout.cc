#include "engine/layout/text_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "engine/layout/text_layout_impl.h"

namespace engine::layout {

using model::Attributes;
using model::EffectiveChar;

SectionGeom Geometry(const model::SectionProps* s) {
  static const model::SectionProps kDefault;
  if (!s) s = &kDefault;
  // The document's values are summed as doubles: near the limits of their integers the sums
  // would overflow.
  const auto d = [](std::int64_t v) { return static_cast<double>(v); };
  SectionGeom g;
  g.props = s;
  g.page_w = d(s->page_width);
  g.page_h = d(s->page_height);
  g.top = d(s->margin_top);
  g.bottom = g.page_h - d(s->margin_bottom);
  if (g.bottom - g.top < 720) g.bottom = g.top + 720;
  g.left = d(s->margin_left) + d(s->margin_gutter);
  double text_w = g.page_w - d(s->margin_left) - d(s->margin_right) - d(s->margin_gutter);
  if (text_w < 720) text_w = 720;
  const double space = std::max(0.0, d(s->column_space));
  // Word sets at most 45 columns.
  int n = std::clamp(s->columns, 1, 45);
  if (n > 1 && static_cast<int>(s->column_widths.size()) == n) {
    double x = g.left;
    for (int i = 0; i < n; ++i) {
      const double w = std::max(360.0, d(s->column_widths[static_cast<std::size_t>(i)]));
      g.col_x.push_back(x);
      g.col_w.push_back(w);
      x += w + space;
    }
  } else {
    double w = (text_w - (n - 1) * space) / n;
    if (w < 360) {
      n = 1;
      w = text_w;
    }
    for (int i = 0; i < n; ++i) {
      g.col_x.push_back(g.left + i * (w + space));
      g.col_w.push_back(w);
    }
  }
  return g;
}

ColumnFrame FrameOf(const SectionGeom& geom, double column_x, double column_width) {
  ColumnFrame f;
  f.page_width = geom.page_w;
  f.page_height = geom.page_h;
  f.body_top = geom.top;
  f.body_bottom = geom.bottom;
  f.margin_x = geom.left;
  f.margin_width = geom.col_x.back() + geom.col_w.back() - geom.left;
  f.column_x = column_x > 0 ? column_x : geom.left;
  f.column_width = column_width;
  return f;
}

namespace {
std::atomic<std::uint64_t> g_style_generations{0};
}  // namespace

const RunStyle& TextLayout::Impl::StyleFor(const model::CharProps& props, const model::ParaProps* para,
                                           const model::TableProps* table) {
  // Each thread remembers the styles it found since the last Rebuild (the generation names it,
  // and no other layout has the same), so that paragraphs measured side by side seldom meet at
  // the lock.
  // The runs of a paragraph mostly share their formatting: the last answer is kept apart.
  using Key = std::tuple<const void*, const void*, const void*>;
  struct Memo {
    std::uint64_t generation = 0;
    std::map<Key, const RunStyle*> styles;
    Key last_key{};
    const RunStyle* last = nullptr;
  };
  thread_local Memo memo;
  if (memo.generation != styles_generation_) {
    memo.styles.clear();
    memo.last = nullptr;
    memo.generation = styles_generation_;
  }
  const Key memo_key{&props, para, table};
  if (memo.last && memo.last_key == memo_key) return *memo.last;
  auto it = memo.styles.find(memo_key);
  if (it == memo.styles.end()) it = memo.styles.emplace(memo_key, &LockedStyleFor(props, para, table)).first;
  memo.last_key = memo_key;
  memo.last = it->second;
  return *it->second;
}

const RunStyle& TextLayout::Impl::LockedStyleFor(const model::CharProps& props, const model::ParaProps* para,
                                                 const model::TableProps* table) {
  auto key = std::make_tuple(&props, para && para->style ? *para->style : std::string(), table);
  std::lock_guard lock(styles_mutex_);
  auto it = styles_.find(key);
  if (it != styles_.end()) return *it->second;
  auto rs = std::make_unique<RunStyle>();
  rs->ch = resolver_->Char(props, para, table);
  const EffectiveChar& c = rs->ch;
  auto fill = [&](RunStyle& r, const std::string& family, bool bold, bool italic, int size) {
    r.face = &fonts_->Get(family, bold, italic);
    r.size = size > 0 ? size : 20;
    if (c.vert_align != model::VertAlign::Baseline) r.size = std::max(2, static_cast<int>(std::lround(r.size * 0.65)));
    r.scale = r.face->Scale(r.size);
    double scale = r.face->Scale(size > 0 ? size : 20);
    r.ascent = r.face->ascent() * scale;
    r.descent = r.face->descent() * scale;
    if (c.position > 0) r.ascent += c.position * 10.0;
    if (c.position < 0) r.descent -= c.position * 10.0;
    r.hidden = c.vanish;
    // Word kerns from the size w:kern gives (as the text's own size, before super- and
    // subscripts shrink it) and not at all without it.
    r.kern = c.kern > 0 && (size > 0 ? size : 20) >= c.kern;
    r.plain = r.kern ? nullptr : r.face->PlainAdvances();
  };
  std::string family = !c.font_ascii.empty() ? c.font_ascii : c.font_h_ansi;
  fill(*rs, family, c.bold, c.italic, c.size);
  rs->complex = std::make_unique<RunStyle>();
  rs->complex->ch = c;
  fill(*rs->complex, c.font_cs.empty() ? family : c.font_cs, c.bold_cs, c.italic_cs, c.size_cs);
  return *styles_.emplace(key, std::move(rs)).first->second;
}

const model::NumberingLevel* TextLayout::Impl::LevelOf(const EffectivePara& ep) {
  if (!ep.numbering) return nullptr;
  // Remembered by each thread, as StyleFor's styles are.
  struct Memo {
    std::uint64_t generation = 0;
    std::map<std::pair<int, int>, const model::NumberingLevel*> levels;
  };
  thread_local Memo memo;
  if (memo.generation != styles_generation_) {
    memo.levels.clear();
    memo.generation = styles_generation_;
  }
  const std::pair<int, int> key{ep.numbering->num_id, ep.numbering->level};
  if (auto it = memo.levels.find(key); it != memo.levels.end()) return it->second;
  std::lock_guard lock(styles_mutex_);
  return memo.levels.emplace(key, resolver_->Level(*ep.numbering)).first->second;
}

void TextLayout::Impl::CollectParagraphs() {
  runs_.clear();
  paras_.clear();
  sections_.clear();
  const model::Story& story = doc_.main;
  // A paragraph's record is large: grown by doubling, the list of a long document would keep
  // half as much again unused, and hold both copies while it moves.
  paras_.reserve(static_cast<std::size_t>(story.ParagraphEndCount()) + 1);
  // The runs likewise: at most one more than the story's runs for each paragraph mark.
  std::size_t story_runs = 0;
  story.ForEachRun(0, story.Length(), [&](Pos, std::u16string_view, const Attributes&) { ++story_runs; });
  runs_.reserve(story_runs + paras_.capacity());
  std::size_t para_run_begin = 0;
  Pos para_start = 0;
  note_numbers_[0].clear();
  note_numbers_[1].clear();
  endnote_order_.clear();
  const auto collect = [&](Pos start, std::u16string_view text, const Attributes& attrs) {
    // Notes are numbered in the order of their references, footnotes and endnotes apart (a
    // reference with a mark of its own takes no number); the endnotes are set in that order.
    if (const model::NoteRef* ref = attrs.note.get();
        ref && text.find(model::kNoteReference) != std::u16string_view::npos) {
      auto& numbers = note_numbers_[ref->endnote ? 1 : 0];
      if (!ref->custom_mark) numbers.emplace(ref->id, static_cast<int>(numbers.size()) + 1);
      if (ref->endnote && std::find(endnote_order_.begin(), endnote_order_.end(), ref->id) == endnote_order_.end())
        endnote_order_.push_back(ref->id);
    }
    // Runs are split so that a paragraph-ending character ends its run (only a run with mark
    // properties holds one).
    std::size_t from = 0;
    for (std::size_t k = 0; attrs.mark && k < text.size(); ++k) {
      char16_t ch = text[k];
      if (ch == model::kParagraphMark || ch == model::kCellOrRowMark) {
        runs_.push_back({start + static_cast<Pos>(from), text.substr(from, k + 1 - from), &attrs, attrs.props.get()});
        from = k + 1;
        ParaInfo p;
        p.start = para_start;
        p.end = start + static_cast<Pos>(k) + 1;
        p.mark = &attrs;
        p.pp = attrs.mark->para.get();
        p.depth = attrs.mark->table_depth;
        p.kind = attrs.mark->kind;
        p.run_begin = para_run_begin;
        p.run_end = runs_.size();
        paras_.push_back(std::move(p));
        para_run_begin = runs_.size();
        para_start = start + static_cast<Pos>(k) + 1;
      }
    }
    if (from < text.size()) runs_.push_back({start + static_cast<Pos>(from), text.substr(from), &attrs, attrs.props.get()});
  };
  // Each run's attributes lie somewhere in memory of their own: they are fetched a few runs
  // ahead of their reading, so that the waits for them overlap.
  struct Ahead {
    Pos start;
    std::u16string_view text;
    const Attributes* attrs;
  };
  constexpr std::size_t kAhead = 8;
  std::array<Ahead, kAhead> ahead;
  std::size_t seen = 0;
  story.ForEachRun(0, story.Length(), [&](Pos start, std::u16string_view text, const Attributes& attrs) {
    __builtin_prefetch(&attrs);
    __builtin_prefetch(reinterpret_cast<const char*>(&attrs) + 64);
    Ahead& slot = ahead[seen % kAhead];
    if (seen >= kAhead) collect(slot.start, slot.text, *slot.attrs);
    slot = {start, text, &attrs};
    ++seen;
  });
  for (std::size_t i = seen > kAhead ? seen - kAhead : 0; i < seen; ++i) {
    const Ahead& slot = ahead[i % kAhead];
    collect(slot.start, slot.text, *slot.attrs);
  }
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
      if (const model::SectionProps* s = p.pp ? p.pp->section.get() : nullptr) {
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

void TextLayout::Impl::Rebuild(const model::Document& doc, const Edit* edit) {
  paragraphs_measured_ = 0;
  styles_generation_ = ++g_style_generations;
  if (!doc_.defs || doc.defs != doc_.defs || history_.size() > 64) {
    styles_.clear();
    label_props_.clear();
    history_.clear();
    note_heights_.clear();
    fit_heights_.clear();
    resolver_ = std::make_unique<model::Resolver>(doc.defs);
    fonts_->SetDocumentFonts(doc.defs->embedded_fonts);
  }
  history_.push_back(doc_);
  MeasuredParas old = std::move(measured_);
  measured_.Clear();
  const std::size_t old_paras = paras_before_;
  const bool same_defs = doc_.defs && doc.defs == doc_.defs;
  OldPages old_pages;
  old_pages.pages = std::move(pages_);
  old_pages.lines = std::move(lines_);
  old_pages.resume = std::move(resume_);
  const std::size_t old_body = body_before_;
  const std::size_t old_sections = sections_.size();
  doc_ = doc;
  if (!resolver_) resolver_ = std::make_unique<model::Resolver>(doc_.defs);
  note_heights_.clear();
  body_boxes_.clear();
  parity_matters_.reset();
  // Word collapses the space between paragraphs to the larger of the two unless the document
  // switches that off.
  g_spacing_max = doc_.defs->settings.compat.count("doNotUseHTMLParagraphAutoSpacing") == 0 ||
                  doc_.defs->settings.compat.at("doNotUseHTMLParagraphAutoSpacing") == "0";
  CollectParagraphs();
  ParseBody();
  model::ListCounter counter(*resolver_);
  static const model::ParaProps kNone;
  // Paragraphs share their marks' properties: each is resolved once, and kept once.
  effective_.clear();
  std::map<std::pair<const model::ParaProps*, const model::TableProps*>, const EffectivePara*> resolved;
  for (auto& p : paras_) {
    const model::ParaProps* pp = p.pp;
    auto [it, added] = resolved.try_emplace({pp, p.table}, nullptr);
    if (added) it->second = &effective_.emplace_back(resolver_->Para(pp ? *pp : kNone, p.table));
    p.ep = it->second;
    p.label = counter.Next(*p.ep);
  }
  measured_.Reset(paras_.size());
  if (edit) KeepMeasured(old, *edit);
  // Without the lines kept, pagination measures ahead as it goes.
  measured_ahead_to_ = 0;
  next_stretch_ = edit ? kFirstStretchAfterEdit : kStretch;
  if (options_.keep_lines) MeasureAhead(0);
  if (!edit || !same_defs || old_pages.resume.size() != old_pages.pages.size()) {
    Paginate();
    ReleaseParagraphs();
    return;
  }
  old_pages.item_delta = static_cast<std::ptrdiff_t>(body_.size()) - static_cast<std::ptrdiff_t>(old_body);
  old_pages.para_delta = static_cast<std::ptrdiff_t>(paras_.size()) - static_cast<std::ptrdiff_t>(old_paras);
  old_pages.section_delta = static_cast<std::ptrdiff_t>(sections_.size()) - static_cast<std::ptrdiff_t>(old_sections);
  old_pages.delta = edit->inserted - edit->removed;
  ChooseRestart(old_pages, *edit);
  Paginate(&old_pages);
  ReleaseParagraphs();
}

void TextLayout::Impl::ReleaseParagraphs() {
  paras_before_ = paras_.size();
  body_before_ = body_.size();
  std::vector<RunRef>().swap(runs_);
  std::vector<ParaInfo>().swap(paras_);
  std::vector<Item>().swap(body_);
  std::deque<EffectivePara>().swap(effective_);
  // Lines are kept for an Update that measures again only what an edit touched; without them
  // the paragraphs' records are empty.
  if (!options_.keep_lines || options_.page_sink) measured_.Clear();
}

void TextLayout::Impl::KeepMeasured(MeasuredParas& old, const Edit& edit) {
  const Pos delta = edit.inserted - edit.removed;
  const Pos old_edit_end = edit.at + edit.removed;
  const std::ptrdiff_t index_delta = static_cast<std::ptrdiff_t>(paras_.size()) - static_cast<std::ptrdiff_t>(old.size());
  for (std::size_t j = old.first(); j < old.size(); ++j) {
    ParaM& m = old[j];
    if (!m.measured) continue;
    std::ptrdiff_t target = -1;
    Pos shift = 0;
    if (m.end <= edit.at) {
      target = static_cast<std::ptrdiff_t>(j);
    } else if (m.start > old_edit_end || (m.start == old_edit_end && edit.removed + edit.inserted > 0 && m.start > edit.at)) {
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

void TextLayout::Impl::ChooseRestart(OldPages& old_pages, const Edit& edit) const {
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
  const std::size_t ke = item_at(edit.at);
  const std::size_t kend = item_at(edit.at + edit.inserted);
  old_pages.first_item_after = kend + 2;
  for (std::size_t m = old_pages.resume.size(); m-- > 0;) {
    const Resume& r = old_pages.resume[m];
    if (r.ok && r.item + 2 <= ke && r.section >= 0 && static_cast<std::size_t>(r.section) < sections_.size()) {
      old_pages.restart_page = m + 1;
      break;
    }
  }
}

TextLayout::TextLayout(TextLayoutOptions options) : impl_(std::make_unique<Impl>(options)) {}
TextLayout::~TextLayout() = default;

void TextLayout::Rebuild(const model::Document& doc) { impl_->Rebuild(doc, nullptr); }
void TextLayout::Update(const model::Document& doc, const Edit& edit) {
  impl_->Rebuild(doc, impl_->options_.page_sink ? nullptr : &edit);
}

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
std::u16string TextLayout::NoteLabel(const model::NoteRef& note) const { return impl_->NoteLabel(note); }
int TextLayout::ParagraphsMeasured() const { return impl_->paragraphs_measured_; }
int TextLayout::PagesPlaced() const { return impl_->pages_placed_; }

std::unique_ptr<DocumentLayout> MakeTextLayout() { return std::make_unique<TextLayout>(TextLayoutOptions{.keep_lines = false}); }

}  // namespace engine::layout
