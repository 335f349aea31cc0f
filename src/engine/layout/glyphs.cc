// Glyph runs of a laid-out line, for drawing.
#include "engine/layout/text_layout_impl.h"

#include <algorithm>
#include <cmath>

namespace engine::layout {

// Resolves a list label's character properties in two steps, a per-thread memo and then the shared
// `label_props_` under `styles_mutex_`, and passes them to StyleFor, which runs on each call
// because the table can differ between paragraphs with the same label.
const RunStyle& TextLayout::Impl::LabelStyle(const ParaInfo& info, const model::ParaProps* para,
                                             const model::NumberingLevel* lvl) {
  // Packs list and level into one integer: num_id 3 at level 2 gives 3 * 16 + 2 = 50. Keys stay
  // distinct only while levels are below 16.
  const int level_key = info.ep->numbering ? info.ep->numbering->num_id * 16 + info.ep->numbering->level : 0;
  const void* mark_props = info.mark ? info.mark->props.get() : nullptr;
  // Remembered by each thread, as StyleFor's styles are, by the paragraph properties themselves
  // (the formatting is shared by all the paragraphs of their style).
  using Key = std::tuple<const void*, int, const void*>;
  struct Memo {
    std::uint64_t generation = 0;
    std::map<Key, const model::CharProps*> labels;
  };
  thread_local Memo memo;
  // The memo holds bare pointers keyed by addresses, so entries made under another generation must
  // go before the lookup.
  if (memo.generation != styles_generation_) {
    memo.labels.clear();
    memo.generation = styles_generation_;
  }
  // A new key gets a null pointer here, which marks it as not resolved yet. The reference stays
  // good because std::map doesn't move its nodes.
  const model::CharProps*& label = memo.labels[Key{mark_props, level_key, para}];
  if (!label) {
    // The shared key takes the style's name instead of the paragraph properties' address, so
    // separate property objects of one style end up with the same CharProps.
    auto key = std::make_tuple(mark_props, level_key, para && para->style ? *para->style : std::string());
    std::lock_guard lock(styles_mutex_);
    auto it = label_props_.find(key);
    if (it == label_props_.end()) {
      static const model::CharProps kNoProps;
      auto props = std::make_unique<model::CharProps>(info.mark ? *info.mark->props : kNoProps);
      // The level's own properties go on last, over those of the paragraph mark.
      if (lvl) model::Overlay(*props, lvl->rpr);
      it = label_props_.emplace(std::move(key), std::move(props)).first;
    }
    label = it->second.get();
  }
  return StyleFor(*label, para, info.table);
}

// Turns one line's pieces into positioned runs: first the justification is settled as a shift or a
// widening per space, then the pieces are walked in order with the widening carried along.
void TextLayout::Impl::Glyphs(const ParaM& m, const LineM& lm, int para, LaidOutLine& out) {
  const ParaInfo& info = paras_[static_cast<std::size_t>(para)];
  double origin = out.x - lm.x0;  // the flow's left edge
  double shift = 0, per_space = 0;
  // An overfull line yields 0, so it is neither shifted left nor has its spaces squeezed.
  double extra = std::max(0.0, lm.avail - lm.used);
  bool last = lm.hard_end;
  switch (info.ep->jc) {
    case model::Justification::Center: shift = extra / 2; break;
    case model::Justification::Right: shift = extra; break;
    case model::Justification::Both:
    case model::Justification::Distribute:
      if (!last || info.ep->jc == model::Justification::Distribute) {
        int spaces = 0;
        // Spaces after the last text piece don't share in the slack. With 120 twips over and 4
        // counted spaces, each gets 30.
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
    run.font_data = st.face->data();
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
    // y grows downwards, so subtracting raises the superscript.
    if (st.ch.vert_align == model::VertAlign::Superscript) run.baseline -= st.ascent * 0.35;
    if (st.ch.vert_align == model::VertAlign::Subscript) run.baseline += st.ascent * 0.15;
    run.source = {pc.start, pc.end};
    if (pc.kind == PK::Label || pc.kind == PK::Note) {
      run.text = m.labels[static_cast<std::size_t>(pc.label)];
    } else if (pc.kind == PK::Text || pc.kind == PK::Space) {
      run.text = doc_.main.Text(pc.start, pc.end);
    }
    if (!run.text.empty()) {
      // Words come again and again; long runs of text (a word cut at line ends) hardly do.
      Shaped once;
      // `once` owns an uncached result, keeping `sh` valid through the loop below.
      const Shaped& sh = run.text.size() <= 64 ? st.Shape(run.text) : (once = st.ShapeOnce(run.text));
      double scale = st.scale;
      double gx = run.x;
      for (const auto& g : sh.glyphs) {
        // Clusters count from the piece's start: cluster 3 in a piece starting at 100 gives source
        // 103.
        run.glyphs.push_back({g.id, gx, g.advance * scale, pc.start + g.cluster});
        gx += g.advance * scale;
      }
    }
    // Later pieces move right by what this one gained.
    added += w - pc.width;
    out.runs.push_back(std::move(run));
  }
}

}  // namespace engine::layout
