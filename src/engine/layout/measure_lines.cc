// Line filling: a paragraph cut into pieces (words, spaces, tabs, breaks) and set into greedy lines.
#include "engine/layout/text_layout_impl.h"

#include <algorithm>
#include <cmath>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace engine::layout {

using model::Attributes;
using model::EffectiveChar;

namespace {

// A character with a direction of its own (a letter); digits, punctuation and spaces have none.
bool IsStrong(char16_t c) {
  const UCharDirection d = u_charDirection(c);
  return d == U_LEFT_TO_RIGHT || d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC;
}

}  // namespace

// Spaces, digits and punctuation belong to the script of the letters before them (at the
// paragraph's start, of those after them): between right-to-left words they are set in the
// complex-script font and size, as the words are.
void TextLayout::Impl::SetWeakPiecesInScript(ParaM& m, std::u16string_view text, Pos para_start,
                                             const model::ParaProps* pp, const model::TableProps* table) {
  // Without complex-script letters no piece changes its font.
  if (std::none_of(text.begin(), text.end(), IsComplexScript)) return;
  static const model::CharProps kNoProps;
  std::vector<char> weak(m.pieces.size(), 0);
  for (std::size_t i = 0; i < m.pieces.size(); ++i) {
    const Piece& pc = m.pieces[i];
    weak[i] = pc.kind == PK::Space ||
              (pc.kind == PK::Text && std::none_of(text.begin() + (pc.start - para_start), text.begin() + (pc.end - para_start), IsStrong));
  }
  // The script of each weak piece: that of the last letters before it.
  std::vector<int> script(m.pieces.size(), -1);  // -1: not a weak piece; 0: other; 1: complex
  int last = -1;
  for (std::size_t i = 0; i < m.pieces.size(); ++i) {
    const Piece& pc = m.pieces[i];
    if (pc.kind == PK::Text && !weak[i]) last = IsComplexScript(text[static_cast<std::size_t>(pc.start - para_start)]) ? 1 : 0;
    else if (weak[i]) script[i] = last;
  }
  int next = -1;
  for (std::size_t i = m.pieces.size(); i-- > 0;) {
    const Piece& pc = m.pieces[i];
    if (pc.kind == PK::Text && !weak[i]) next = IsComplexScript(text[static_cast<std::size_t>(pc.start - para_start)]) ? 1 : 0;
    else if (script[i] == -1 && weak[i]) script[i] = next;
  }
  for (std::size_t i = 0; i < m.pieces.size(); ++i) {
    Piece& pc = m.pieces[i];
    if (script[i] != 1 || !pc.attrs || !pc.style || pc.style->hidden) continue;
    const RunStyle& st = StyleFor(pc.attrs->props ? *pc.attrs->props : kNoProps, pp, table);
    if (!st.complex || pc.style == st.complex.get()) continue;
    const RunStyle& cs = *st.complex;
    const auto len = static_cast<std::size_t>(pc.end - pc.start);
    pc.style = &cs;
    pc.ascent = cs.ascent;
    pc.descent = cs.descent;
    pc.width = cs.face->Shape(text.substr(static_cast<std::size_t>(pc.start - para_start), len)).advance *
                   cs.face->Scale(cs.size) +
               st.ch.spacing * static_cast<double>(len);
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
  m.positioned.clear();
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
    // A label the font found cannot draw (a bullet of a symbol font that is not installed) has
    // no height of its own: the substitute's metrics are not those of the font it names.
    const bool drawable = std::all_of(info.label.begin(), info.label.end(),
                                      [&](char16_t c) { return c < 0x20 || (c >= 0xD800 && c < 0xE000) || st.face->HasGlyph(c); });
    pc.ascent = drawable ? st.ascent : 0;
    pc.descent = drawable ? st.descent : 0;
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
      t.ascent = m.pieces.back().ascent;
      t.descent = m.pieces.back().descent;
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

  // Pieces from the runs: about a word and a space for every six characters.
  m.pieces.reserve(m.pieces.size() + text.size() / 3 + 2);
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
        if (const auto f = ParseFloating(*a->object)) {
          // Positioned on the page, outside the line: no width in it. One that text cannot
          // stand beside takes its height here, in the line it is anchored in.
          pc.width = 0;
          // One positioned on the page keeps its place there whichever line holds it:
          // pagination makes room for it.
          double h = 0;
          if (PositionedOnPage(*f)) {
            m.positioned.push_back(*f);
          } else {
            const auto* sect = sections_.empty() ? nullptr : sections_[static_cast<std::size_t>(info.section)];
            h = FlowHeight(*f, FrameOf(Geometry(sect), 0, width));
          }
          if (h > 0) {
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
        // The reference shows as its number, as its formatting sets it (the note reference
        // style raises it): footnotes 1, 2, 3 ..., endnotes i, ii, iii ..., counted in the
        // order of the notes' ids.
        // A reference followed by a mark of its own (w:customMarkFollows) shows no number.
        if (!a->note->custom_mark) pc.label = options_.note_label.empty() ? NoteLabel(*a->note) : options_.note_label;
        pc.width = st.face->Shape(pc.label).advance * scale + spacing * static_cast<double>(pc.label.size());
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

  SetWeakPiecesInScript(m, text, info.start, pp, info.table);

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
        if (pc.width > 0) line.inline_object = true;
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
        // Multiple spacing scales the text's line, less than single too; an object keeps its height.
        line.height = std::max(natural * (ep.line > 0 ? ep.line : 240) / 240.0, object_h > 0 ? with_objects : 0.0);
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
  // Pagination needs only the lines; the pieces (most of a paragraph's memory) stay for drawing.
  if (!options_.glyphs) std::vector<Piece>().swap(m.pieces);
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

}  // namespace engine::layout
