/*
 * Answers questions about the main story by position: revisions, author colours, paragraph and
 * character formatting, and the table structure around a mark. The constructor walks the story's
 * runs once to fix the author colours; formatting and table borders are resolved on first request.
 * Those results are cached by the address of their property objects, so the document must outlive
 * a Source and stay unchanged while it is in use. Row and cell searches step from paragraph end to
 * paragraph end, telling nested tables apart by depth.
 */
#include "engine/render/source.h"

#include "engine/render/revision_style.h"

namespace engine::render {

using layout::GlyphRun;
using model::Pos;

Source::Source(const model::Document& doc) : doc_(doc), resolver_(doc.defs) {
  const model::Story& s = doc.main;
  s.ForEachRun(0, s.Length(), [&](Pos, std::u16string_view, const model::Attributes& a) {
    for (const model::RevisionMark* m : {a.insertion.get(), a.deletion.get(), a.change ? &a.change->mark : nullptr})
      if (m && !authors_.count(m->author)) {
        // The count before insertion is the new author's number, so colours follow first
        // appearance and wrap round: with a palette of 8, the ninth author (n = 8) would get the
        // first colour again.
        std::int32_t n = static_cast<std::int32_t>(authors_.size());
        authors_[m->author] = kAuthorColors[n % std::size(kAuthorColors)];
      }
  });
  mirror_margins_ = doc.defs->settings.mirror_margins;
}

bool Source::FromMain(const layout::LaidOutLine& line) const {
  const model::Story& s = doc_.main;
  if (line.source.start < 0 || line.source.end > s.Length() || line.source.start > line.source.end) return false;
  for (const GlyphRun& run : line.runs) {
    if (run.kind != layout::RunKind::Text || run.text.empty()) continue;
    if (run.source.start < 0 || run.source.start + static_cast<Pos>(run.text.size()) > s.Length()) return false;
    // The first non-empty text run decides for the whole line. Positions of another story may fit
    // inside this one by chance, so the characters are compared too.
    return s.Text(run.source.start, run.source.start + static_cast<Pos>(run.text.size())) == run.text;
  }
  // With no text run there is nothing to compare, and the span check alone decides.
  return true;
}

RevisionAt Source::RevisionsAt(Pos p) const {
  RevisionAt r;
  if (p < 0 || p >= doc_.main.Length()) return r;
  const model::Attributes& a = *doc_.main.AttrsAt(p);
  r.insertion = a.insertion.get();
  r.deletion = a.deletion.get();
  r.change = a.change ? &a.change->mark : nullptr;
  return r;
}

bool Source::AnyRevision(model::Span span) const {
  bool any = false;
  doc_.main.ForEachRun(span.start, span.end, [&](Pos, std::u16string_view, const model::Attributes& a) {
    if (a.Listed()) any = true;
  });
  return any;
}

std::int32_t Source::AuthorColorIndex(const std::string& author) const {
  auto it = authors_.find(author);
  return it == authors_.end() ? kAuthorColors[0] : it->second;
}

const model::Attributes* Source::AttrsAt(Pos p) const {
  if (p < 0 || p >= doc_.main.Length()) return nullptr;
  return doc_.main.AttrsAt(p).get();
}

const model::MarkProps* Source::MarkAt(Pos p) const {
  const model::Attributes* a = AttrsAt(p);
  return a && a->mark ? a->mark.get() : nullptr;
}

const model::EffectiveChar& Source::Char(const model::CharProps& props, Pos p) {
  const ParaInfo& para = Paragraph(p);
  const model::ParaProps* pp = nullptr;
  if (para.span.end > para.span.start) {
    // Paragraph properties hang on the paragraph's ending mark, the last position of its span.
    const model::Attributes& m = *doc_.main.AttrsAt(para.span.end - 1);
    if (m.mark && m.mark->para) pp = m.mark->para.get();
  }
  // The same character properties can resolve differently under other paragraph properties, so
  // both addresses form the key.
  auto key = std::make_pair(static_cast<const void*>(&props), static_cast<const void*>(pp));
  auto it = chars_.find(key);
  if (it != chars_.end()) return it->second;
  // A std::map does not move its elements, so the returned reference survives later insertions.
  return chars_.emplace(key, resolver_.Char(props, pp)).first->second;
}

ParaInfo Source::Paragraph(Pos p) {
  ParaInfo info;
  info.span = doc_.main.ParagraphAt(p);
  if (info.span.end > info.span.start) {
    const model::Attributes& a = *doc_.main.AttrsAt(info.span.end - 1);
    if (a.mark && a.mark->para) {
      auto [it, added] = paras_.try_emplace(a.mark->para.get());
      if (added) it->second = resolver_.Para(*a.mark->para);
      info.eff = &it->second;
    }
  }
  return info;
}

Pos Source::MarkAfter(Pos p, model::MarkKind kind, int depth) const {
  const model::Story& s = doc_.main;
  // The number of ends before p is also the index of the first end at or after p: with ends at 4,
  // 9 and 15, p = 9 gives index 1, position 9 itself.
  for (Pos n = s.ParagraphEndsBefore(p);; ++n) {
    Pos at = s.NthParagraphEnd(n);
    if (at >= s.Length()) return -1;
    const model::Attributes& a = *s.AttrsAt(at);
    if (!a.mark) continue;
    // A shallower mark means the walk has left the table; deeper marks belong to nested tables and
    // are passed over.
    if (a.mark->table_depth < depth) return -1;
    if (a.mark->table_depth == depth && a.mark->kind == kind) return at;
  }
}

Pos Source::PreviousRow(Pos row_mark, int depth) const {
  const model::Story& s = doc_.main;
  const model::MarkProps* mine = MarkAt(row_mark);
  for (Pos n = s.ParagraphEndsBefore(row_mark) - 1; n >= 0; --n) {
    Pos at = s.NthParagraphEnd(n);
    const model::MarkProps* m = MarkAt(at);
    if (!m || m->table_depth < depth) return -1;
    // The nearest row mark at this depth settles the answer. Adjacent tables can have the same
    // depth, so the rows must also share one table properties object.
    if (m->table_depth == depth && m->kind == model::MarkKind::Row)
      return (mine && mine->row && m->row && m->row->table == mine->row->table) ? at : -1;
  }
  return -1;
}

Pos Source::NextRow(Pos row_mark, int depth) const {
  // Starting one past the mark keeps the search from finding this row again.
  Pos next = MarkAfter(row_mark + 1, model::MarkKind::Row, depth);
  if (next < 0) return -1;
  const model::MarkProps* mine = MarkAt(row_mark);
  const model::MarkProps* m = MarkAt(next);
  // A paragraph between the two rows at a lower depth would have ended MarkAfter's walk.
  return (mine && mine->row && m && m->row && m->row->table == mine->row->table) ? next : -1;
}

EdgeSet Source::TableBorders(const model::RowProps& row) {
  if (!row.table) return {};
  auto it = table_borders_.find(row.table.get());
  if (it != table_borders_.end()) return it->second;
  EdgeSet set = EdgesOf(resolver_.Table(*row.table).borders);
  table_borders_[row.table.get()] = set;
  return set;
}

}  // namespace engine::render
