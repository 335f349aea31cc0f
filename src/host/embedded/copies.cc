// Rich copies: capturing a stretch of a document as an AutoText entry keeps it, and inserting
// an entry's content into a document, with the styles, notes and headers it brings.

#include <map>

#include "host/embedded/edits.h"
#include "host/embedded/units.h"

namespace host::embedded {

using engine::model::MarkKind;
using engine::model::MarkProps;

namespace {

// The notes whose references the copy of [start, end) holds.
void CopyNotes(const Doc& doc, Pos start, Pos end, engine::model::Document& out) {
  if (doc.model.footnotes.empty() && doc.model.endnotes.empty()) return;
  if (start == 0 && end >= doc.Length()) {
    out.footnotes = doc.model.footnotes;
    out.endnotes = doc.model.endnotes;
    return;
  }
  doc.model.main.ForEachRun(start, end, [&](Pos, std::u16string_view, const Attributes& a) {
    if (!a.note) return;
    const auto& from = a.note->endnote ? doc.model.endnotes : doc.model.footnotes;
    auto it = from.find(a.note->id);
    if (it != from.end()) (a.note->endnote ? out.endnotes : out.footnotes).emplace(it->first, it->second);
  });
}

// The headers and footers the copy's sections name (a copy of the whole story: all of them).
// Most copies are of paragraphs that end no section, and take none.
void CopyHeadersFooters(const Doc& doc, engine::model::Document& out) {
  const auto& all = doc.model.headers_footers;
  if (all.empty()) return;
  if (out.main.Length() >= doc.Length()) {
    out.headers_footers = all;
    return;
  }
  auto take = [&](const engine::model::SectionProps* section) {
    if (section == nullptr) return;
    for (const auto* refs : {&section->headers, &section->footers})
      for (const auto& ref : *refs) {
        auto it = all.find(ref.part);
        if (it != all.end()) out.headers_footers.emplace(it->first, it->second);
      }
  };
  // Sections stand on paragraph marks: only those are looked at.
  for (Pos k = 0, marks = out.main.ParagraphEndCount(); k < marks; ++k) {
    const Attributes& a = *out.main.AttrsAt(out.main.NthParagraphEnd(k));
    if (a.mark && a.mark->para) take(a.mark->para->section.get());
    if (a.change) take(a.change->old_section.get());
  }
}

// [from, end) of the story with every mark made a body paragraph mark.
Story AsParagraphs(const Story& story, Pos from, Pos end) {
  Story rebuilt;
  story.ForEachRun(from, end, [&](Pos, std::u16string_view text, const Attributes& a) {
    if (a.mark == nullptr) {
      rebuilt.Append(text, std::make_shared<Attributes>(a));
      return;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
      auto props = std::make_shared<MarkProps>(*a.mark);
      props->kind = MarkKind::Paragraph;
      props->table_depth = 0;
      props->cell = nullptr;
      props->row = nullptr;
      auto attrs = std::make_shared<Attributes>(a);
      attrs->mark = props;
      rebuilt.Append(u"\r", attrs);
    }
  });
  return rebuilt;
}

}  // namespace

namespace {

// A copy that ends inside a table row whose end-of-row mark it does not hold: from the last
// end-of-row mark it holds on, the cells' text becomes paragraphs. `out` is [start, end) of
// `story`.
void CutOpenRow(const Story& story, Pos start, Pos end, Story& out) {
  if (end <= start || TableDepthAt(story, end - 1) == 0 || IsRowMark(story, end - 1)) return;
  Pos from = start;
  for (Pos k = story.ParagraphEndsBefore(end) - 1; k >= 0; --k) {
    const Pos m = story.NthParagraphEnd(k);
    if (m < start) break;
    const auto& mark = story.AttrsAt(m)->mark;
    if (mark == nullptr || mark->table_depth == 0 || mark->kind == MarkKind::Row) {
      from = m + 1;
      break;
    }
  }
  out.Erase(from - start, end - start);
  out.Append(AsParagraphs(story, from, end));
}

// A note's own mark, copied out of its note, would read as a reference to a note the copy does
// not carry: it becomes the note's number as text, in the mark's formatting.
Story OwnMarksAsNumbers(const Story& piece, int number) {
  bool any = false;
  piece.ForEachRun(0, piece.Length(), [&](Pos, std::u16string_view, const Attributes& a) { any = any || a.note; });
  if (!any) return piece;
  Story out;
  const std::string digits = std::to_string(number);
  const std::u16string text(digits.begin(), digits.end());
  piece.ForEachRun(0, piece.Length(), [&](Pos, std::u16string_view run, const Attributes& a) {
    if (!a.note) {
      out.Append(run, std::make_shared<Attributes>(a));
      return;
    }
    auto plain = std::make_shared<Attributes>(a);
    plain->note = nullptr;
    for (std::size_t i = 0; i < run.size(); ++i) out.Append(text, plain);
  });
  return out;
}

}  // namespace

namespace {

// [start, end) of the main story: the same nodes as the last capture when that was of the same
// stretch of the same text.
Story MainSlice(const Doc& doc, Pos start, Pos end) {
  const Story& story = doc.model.main;
  auto& last = doc.last_capture;
  if (last.source.RootIdentity() != story.RootIdentity() || last.start != start || last.end != end) {
    last.slice = story.Slice(start, end);
    last.source = story;
    last.start = start;
    last.end = end;
  }
  return last.slice;
}

}  // namespace

engine::model::Document Capture(const Doc& doc, Pos start, Pos end) {
  engine::model::Document out{.defs = doc.model.defs};
  const Story& story = doc.model.main;
  out.main = MainSlice(doc, start, end);
  CopyHeadersFooters(doc, out);
  CopyNotes(doc, start, end, out);
  CutOpenRow(story, start, end, out.main);
  return out;
}

engine::model::Document CaptureStory(const Doc& doc, const StoryKey& key, Pos start, Pos end) {
  if (key.IsMain()) return Capture(doc, start, end);
  engine::model::Document out{.defs = doc.model.defs};
  const Story& story = StoryOf(doc, key);
  out.main = story.Slice(start, end);
  CutOpenRow(story, start, end, out.main);
  out.main = OwnMarksAsNumbers(out.main, key.number);
  return out;
}

namespace {

void AddMissingStyles(Doc& doc, const engine::model::Document& content) {
  if (content.defs == doc.model.defs) return;
  const auto& theirs = content.defs->styles.styles;
  bool missing = false;
  for (const auto& [id, style] : theirs)
    if (doc.model.defs->styles.Find(id) == nullptr) missing = true;
  if (!missing) return;
  auto& mine = doc.model.MutableDefs().styles.styles;
  for (const auto& [id, style] : theirs) mine.emplace(id, style);
}

// Adds the content's notes to the document: a note whose id the document already uses gets a
// fresh id, and the piece's references to it follow.
void AddNotes(Doc& doc, const engine::model::Document& content, Story& piece) {
  std::map<std::pair<bool, int>, int> renumbered;
  for (bool endnote : {false, true}) {
    const auto& theirs = endnote ? content.endnotes : content.footnotes;
    auto& mine = endnote ? doc.model.endnotes : doc.model.footnotes;
    for (const auto& [id, note] : theirs) {
      if (mine.emplace(id, note).second) continue;
      const int fresh = mine.rbegin()->first + 1;
      mine.emplace(fresh, note);
      renumbered[{endnote, id}] = fresh;
    }
  }
  if (renumbered.empty()) return;
  piece.MapAttrs(0, piece.Length(), [&](const AttrPtr& old) {
    if (!old->note) return old;
    auto it = renumbered.find({old->note->endnote, old->note->id});
    if (it == renumbered.end()) return old;
    auto note = std::make_shared<engine::model::NoteRef>(*old->note);
    note->id = it->second;
    auto a = std::make_shared<Attributes>(*old);
    a->note = note;
    return AttrPtr(a);
  });
}

// The piece's last mark no longer ends a section.
void DropLastSection(Story& piece) {
  if (piece.Empty()) return;
  const Pos last = piece.Length() - 1;
  const auto& mark = piece.AttrsAt(last)->mark;
  if (mark == nullptr || mark->para == nullptr || mark->para->section == nullptr) return;
  piece.MapAttrs(last, last + 1, [](const AttrPtr& old) {
    auto para = std::make_shared<engine::model::ParaProps>(*old->mark->para);
    para->section.reset();
    auto props = std::make_shared<MarkProps>(*old->mark);
    props->para = para;
    auto a = std::make_shared<Attributes>(*old);
    a->mark = props;
    return AttrPtr(a);
  });
}

bool StartsWithTable(const Story& piece) {
  if (piece.Empty()) return false;
  const Span first = piece.ParagraphAt(0);
  const auto& mark = piece.AttrsAt(first.end - 1)->mark;
  return mark != nullptr && mark->table_depth > 0;
}

}  // namespace

Span InsertEntry(Doc& doc, Pos start, Pos end, const engine::model::Document& content) {
  AddMissingStyles(doc, content);
  Story piece = content.main;
  // The headers and footers the piece's sections name, where the document has none by that name.
  for (const auto& [name, story] : content.headers_footers) doc.model.headers_footers.emplace(name, story);
  AddNotes(doc, content, piece);
  const Pos length = doc.Length();
  const Pos at = std::min(start, std::max(0, length - 1));
  // A copy's last paragraph mark ends its section only where it becomes the story's final mark
  // (the section that mark carries is its story's last, the document's own page setup).
  // Anywhere else it would start a new section after the inserted text.
  if (!(end >= length && EndsWithBodyParagraphMark(piece))) DropLastSection(piece);
  if (StartsWithTable(piece) && doc.model.main.ParagraphAt(at).start != at) {
    // A table row cannot begin inside a paragraph: the paragraph is split there.
    Story split = PlainText(doc, at, "\r");
    split.Append(piece);
    return Replace(doc, start, end, split);
  }
  return Replace(doc, start, end, piece);
}

}  // namespace host::embedded
