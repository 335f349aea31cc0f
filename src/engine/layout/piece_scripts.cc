// Weak characters between right-to-left words: spaces, digits and punctuation set in the
// script of the letters around them.
#include "engine/layout/text_layout_impl.h"

#include <algorithm>
#include <unicode/uchar.h>

namespace engine::layout {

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
  // Without complex-script letters no piece changes its font. (Every character is looked at, with
  // no early exit, so that the compiler checks many at a time.)
  std::uint16_t complex = 0;  // (as a bool the compiler would look at one character at a time)
  for (const char16_t c : text) complex |= static_cast<std::uint16_t>(IsComplexScript(c));
  if (complex == 0) return;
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
    pc.width = cs.Advance(text.substr(static_cast<std::size_t>(pc.start - para_start), len)) *
                   cs.scale +
               st.ch.spacing * static_cast<double>(len);
  }
}

}  // namespace engine::layout
