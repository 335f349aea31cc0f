// A paragraph cut into pieces: its list label, then words, spaces, tabs, breaks, objects and
// note references, each measured in its run's formatting.
#include "engine/layout/text_layout_impl.h"

#include "engine/layout/width_table.h"

#include <algorithm>

namespace engine::layout {

namespace {

const model::CharProps kNoProps;

bool EndsParagraph(char16_t c) { return c == model::kParagraphMark || c == model::kCellOrRowMark; }

// The kind of a one-character piece that is neither text nor space, or Text for one that is.
// Inside a table page and column breaks only end the line.
PK ControlKind(char16_t c, int depth) {
  if (EndsParagraph(c)) return PK::Mark;
  if (c == model::kTab) return PK::Tab;
  if (c == model::kLineBreak) return PK::LineBreak;
  if (c == model::kPageBreak) return depth > 0 ? PK::LineBreak : PK::PageBreak;
  if (c == model::kColumnBreak) return depth > 0 ? PK::LineBreak : PK::ColumnBreak;
  return PK::Text;
}

// Hidden text up to the paragraph's end: one piece without width or height.
std::size_t HiddenPiece(Piece& pc, std::u16string_view text, std::size_t k) {
  std::size_t len = 1;
  while (k + len < text.size() && !EndsParagraph(text[k + len])) ++len;
  pc.kind = PK::Hidden;
  pc.ascent = pc.descent = 0;
  pc.break_before = false;
  return len;
}

// Spaces with no break opportunity between them: one piece.
std::size_t SpacePiece(Piece& pc, std::u16string_view text, std::size_t k, const char* breaks, const RunStyle& st) {
  std::size_t len = 1;
  while (k + len < text.size() && text[k + len] == u' ' && !breaks[k + len]) ++len;
  pc.kind = PK::Space;
  const std::int32_t space = st.plain ? st.plain[u' '] : WidthTable::kNone;
  const std::int64_t advance =
      space != WidthTable::kNone ? space * static_cast<std::int64_t>(len) : st.Advance(text.substr(k, len));
  pc.width = advance * st.scale + st.ch.spacing * static_cast<double>(len);
  return len;
}

// Adds the plain advance of `c` to `sum`, or sets `unmeasured` when it has none.
void AddPlain(const std::int32_t* plain, char16_t c, std::int64_t& sum, bool& unmeasured) {
  const int i = WidthTable::Index(c);
  const std::int32_t a = i < 0 ? WidthTable::kNone : plain[i];
  unmeasured = a == WidthTable::kNone;
  sum += a;
}

// A word up to its next break opportunity, space or control character. A word in a
// right-to-left script takes the run's complex-script style (`complex_word`).
std::size_t WordPiece(Piece& pc, std::u16string_view text, std::size_t k, const char* breaks, const RunStyle& st,
                      bool& complex_word) {
  // The plain advances are summed as the word is read: most words need nothing more.
  const std::int32_t* plain = st.plain;
  std::int64_t sum = 0;
  bool unmeasured = plain == nullptr;
  if (!unmeasured) AddPlain(plain, text[k], sum, unmeasured);
  std::size_t len = 1;
  while (k + len < text.size()) {
    const char16_t d = text[k + len];
    // A space ends it, as every control below it does (the soft hyphen among them): one test.
    static_assert(model::kSoftHyphen < u' ');
    if (breaks[k + len] | (d <= u' ')) break;
    if (!unmeasured) AddPlain(plain, d, sum, unmeasured);
    ++len;
  }
  pc.kind = PK::Text;
  const std::u16string_view word = text.substr(k, len);
  const double spacing = st.ch.spacing;
  complex_word = IsComplexScript(word.front()) && st.complex;
  if (complex_word) {
    const RunStyle& cs = *st.complex;
    pc.style = &cs;
    pc.ascent = cs.ascent;
    pc.descent = cs.descent;
    pc.width = cs.Advance(word) * cs.scale + spacing * static_cast<double>(len);
    return len;
  }
  const double scale = st.scale;
  if (st.ch.caps || st.ch.small_caps) {
    std::u16string up(word);
    for (auto& ch : up)
      if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - 32);
    double s = st.ch.small_caps && !st.ch.caps ? scale * 0.8 : scale;
    pc.width = st.Advance(up) * s;
  } else {
    pc.width = (unmeasured ? st.Advance(word) : sum) * scale;
  }
  pc.width += spacing * static_cast<double>(len);
  return len;
}

}  // namespace

void TextLayout::Impl::AddLabelPieces(ParaM& m, const ParaInfo& info, const model::ParaProps* pp) {
  const EffectivePara& ep = *info.ep;
  const model::NumberingLevel* lvl = LevelOf(ep);
  const RunStyle& st = LabelStyle(info, pp, lvl);
  Piece pc;
  pc.start = pc.end = info.start;
  pc.kind = PK::Label;
  pc.style = &st;
  pc.label = static_cast<std::int32_t>(m.labels.size());
  m.labels.push_back(info.label);
  pc.width = st.Advance(info.label) * st.scale;
  // A label the font found cannot draw (a bullet of a symbol font that is not installed) has
  // no height of its own: the substitute's metrics are not those of the font it names.
  const bool drawable = std::all_of(info.label.begin(), info.label.end(),
                                    [&](char16_t c) { return c < 0x20 || (c >= 0xD800 && c < 0xE000) || st.face->HasGlyph(c); });
  pc.ascent = drawable ? st.ascent : 0;
  pc.descent = drawable ? st.descent : 0;
  m.pieces.push_back(std::move(pc));
  const std::string suffix = lvl ? lvl->suffix : "tab";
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
    s.width = st.Advance(u" ") * st.scale;
    m.pieces.push_back(s);
  }
}

bool TextLayout::Impl::AddRunPieces(ParaM& m, const ParaInfo& info, const model::ParaProps* pp,
                                    const std::vector<char>& can_break, double width) {
  bool kerned = false;
  std::size_t off = 0;  // the run's offset in the paragraph's text
  for (std::size_t r = info.run_begin; r < info.run_end; ++r) {
    const RunRef& run = runs_[r];
    const Attributes* a = run.attrs;
    const RunStyle& st = StyleFor(run.props ? *run.props : kNoProps, pp, info.table);
    kerned = kerned || st.kern || (st.complex && st.complex->kern);
    const char* breaks = can_break.data() + off;
    std::size_t k = 0;
    while (k < run.text.size()) {
      const char16_t c = run.text[k];
      // Built in place: the piece before it is the last but one.
      Piece& pc = m.pieces.emplace_back();
      const Piece* before = m.pieces.size() > 1 ? &m.pieces[m.pieces.size() - 2] : nullptr;
      pc.start = run.start + static_cast<Pos>(k);
      pc.style = &st;
      pc.attrs = a;
      pc.break_before = breaks[k] != 0;
      pc.ascent = st.ascent;
      pc.descent = st.descent;
      std::size_t len = 1;
      bool complex_word = false;
      // Most pieces are words and spaces: a character above the space (every control is below
      // it) starts a word.
      if (c > u' ' && !st.hidden) {
        len = WordPiece(pc, run.text, k, breaks, st, complex_word);
      } else if (c == u' ' && !st.hidden) {
        len = SpacePiece(pc, run.text, k, breaks, st);
      } else if (st.hidden && !EndsParagraph(c)) {
        len = HiddenPiece(pc, run.text, k);
      } else if (const PK kind = ControlKind(c, info.depth); kind != PK::Text) {
        pc.kind = kind;
      } else if (c == model::kObjectChar && a->object) {
        ObjectPiece(pc, *a->object, m, info, width);
      } else if (c == model::kNoteReference && a->note) {
        NotePiece(pc, *a->note, st, m);
      } else if (c == u' ') {
        len = SpacePiece(pc, run.text, k, breaks, st);
      } else {
        len = WordPiece(pc, run.text, k, breaks, st, complex_word);
      }
      pc.end = pc.start + static_cast<Pos>(len);
      // A line may break before and after an inline object (the object character has no
      // break opportunities of its own); a word in a complex script keeps its own.
      if (!complex_word) {
        if (pc.kind == PK::Object) pc.break_before = true;
        if (before && before->kind == PK::Object && pc.kind != PK::Hidden) pc.break_before = true;
      }
      k += len;
    }
    off += run.text.size();
  }
  return kerned;
}

void TextLayout::Impl::KernAcrossSpaces(ParaM& m, std::u16string_view text, Pos para_start) {
  // Pairs are kerned across a word's edge too (a space before "A" or "T" is narrower): each
  // word and space is shaped alone, so the first of the two pieces takes the pair's kerning.
  // Text of other attributes (another run, a revision's edge) is shaped apart, unkerned.
  for (std::size_t i = 0; i + 1 < m.pieces.size(); ++i) {
    Piece& a = m.pieces[i];
    const Piece& b = m.pieces[i + 1];
    if (a.style != b.style || a.attrs != b.attrs || !a.style || !a.style->kern || a.end != b.start) continue;
    if (!((a.kind == PK::Space && b.kind == PK::Text) || (a.kind == PK::Text && b.kind == PK::Space))) continue;
    const std::size_t at = static_cast<std::size_t>(b.start - para_start);
    if (at == 0 || at >= text.size()) continue;
    const RunStyle& st = *a.style;
    const char16_t pair[2] = {text[at - 1], text[at]};
    const std::int64_t kerned = st.Advance(std::u16string_view(pair, 2)) - st.Advance(std::u16string_view(pair, 1)) -
                                st.Advance(std::u16string_view(pair + 1, 1));
    if (kerned != 0) a.width += static_cast<double>(kerned) * st.scale;
  }
}

void TextLayout::Impl::ObjectPiece(Piece& pc, const model::ObjectData& object, ParaM& m, const ParaInfo& info,
                                   double width) {
  pc.kind = PK::Object;
  auto f = ParseFloating(object);
  if (f && f->fit_text) f->height = FitToTextHeight(*f->fit_text, f->width);
  if (!f) {
    pc.width = object.width_emu / 635.0;
    pc.ascent = std::max(pc.ascent, object.height_emu / 635.0);
    pc.descent = 0;
    return;
  }
  // Positioned on the page, outside the line: no width in it. One that text cannot stand
  // beside takes its height here, in the line it is anchored in; one positioned on the page
  // keeps its place there whichever line holds it: pagination makes room for it.
  pc.width = 0;
  double h = 0;
  if (PositionedOnPage(*f)) {
    m.positioned.push_back(*f);
  } else {
    const auto* sect = sections_.empty() ? nullptr : sections_[static_cast<std::size_t>(info.section)];
    h = FlowHeight(*f, FrameOf(Geometry(sect), 0, width));
    if (h == 0 && !f->behind && f->wrap != Wrap::None) m.beside.push_back(*f);
  }
  if (h > 0) {
    pc.ascent = std::max(pc.ascent, h);
    pc.descent = 0;
  }
}

void TextLayout::Impl::NotePiece(Piece& pc, const model::NoteRef& note, const RunStyle& st, ParaM& m) {
  pc.kind = PK::Note;
  // The reference shows as its number, as its formatting sets it (the note reference style
  // raises it): footnotes 1, 2, 3 ..., endnotes i, ii, iii ..., counted in the order of the
  // notes' ids. A reference followed by a mark of its own (w:customMarkFollows) shows none.
  pc.label = static_cast<std::int32_t>(m.labels.size());
  const std::u16string& label = m.labels.emplace_back(
      note.custom_mark ? std::u16string() : options_.note_label.empty() ? NoteLabel(note) : options_.note_label);
  pc.width = st.Advance(label) * st.scale + st.ch.spacing * static_cast<double>(label.size());
}


}  // namespace engine::layout
