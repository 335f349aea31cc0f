// A line's height: its tallest piece, the paragraph's line spacing, and the objects in it.
#include "engine/layout/text_layout_impl.h"

#include <algorithm>

namespace engine::layout {

namespace {

// The height of a line of text `natural` high holding objects up to `object_h` above its
// baseline (`with_objects`: the line with them).
double SpacedHeight(const EffectivePara& ep, double natural, double object_h, double with_objects) {
  switch (ep.line_rule) {
    case model::LineRule::Auto:
      // Multiple spacing scales the text's line, less than single too; an object keeps its height.
      return std::max(natural * (ep.line > 0 ? ep.line : 240) / 240.0, object_h > 0 ? with_objects : 0.0);
    case model::LineRule::Exact:
      return ep.line > 0 ? ep.line : with_objects;
    case model::LineRule::AtLeast:
      return std::max<double>(with_objects, ep.line);
  }
  return natural;
}

}  // namespace

void TextLayout::Impl::SetLineExtent(LineM& line, const std::vector<Piece>& pieces, const ParaInfo& info,
                                     const model::ParaProps* pp) {
  double object_h = 0;  // tallest object on the line: line spacing does not scale it
  double mark_ascent = 0, mark_descent = 0;
  double ascent = line.ascent, descent = line.descent;
  for (int q = line.piece_begin; q < line.piece_end; ++q) {
    const Piece& pc = pieces[static_cast<std::size_t>(q)];
    switch (pc.kind) {
      case PK::Hidden: continue;
      case PK::Object:
        object_h = std::max(object_h, pc.ascent);
        if (pc.width > 0) line.inline_object = true;
        continue;
      case PK::Mark:
        mark_ascent = std::max(mark_ascent, pc.ascent);
        mark_descent = std::max(mark_descent, pc.descent);
        continue;
      case PK::Note:
        if (const model::NoteRef& note = *pc.attrs->note; !note.endnote && note.id >= 0) line.notes.push_back(note.id);
        break;
      default: break;
    }
    ascent = std::max(ascent, pc.ascent);
    descent = std::max(descent, pc.descent);
  }
  line.ascent = ascent;
  line.descent = descent;
  // The paragraph mark's formatting sets the height of a line it stands on alone (an empty
  // paragraph, the line after a line break); beside text it adds none.
  if (line.ascent + line.descent <= 0 && object_h <= 0) {
    line.ascent = mark_ascent;
    line.descent = mark_descent;
  }
  if (line.ascent + line.descent <= 0) {
    // A line of hidden text only: the height of the paragraph mark's font.
    static const model::CharProps kNoProps;
    const RunStyle& st = StyleFor(info.mark && info.mark->props ? *info.mark->props : kNoProps, pp, info.table);
    line.ascent = st.ascent;
    line.descent = st.descent;
  }
  const double natural = line.ascent + line.descent;
  line.height = SpacedHeight(*info.ep, natural, object_h, std::max(natural, object_h + line.descent));
  line.ascent = std::max(line.ascent, object_h);
}

}  // namespace engine::layout
