// Edits of an open document's main story, and moving the live bounds along with them.

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "engine/model/text.h"
#include "host/embedded/state.h"

namespace host::embedded {

using engine::model::kCellOrRowMark;
using engine::model::kParagraphMark;
using engine::model::MarkKind;
using engine::model::MarkProps;

namespace {

bool EndsWithBodyParagraphMark(const Story& s) {
  if (s.Empty()) return false;
  const Pos last = s.Length() - 1;
  if (s.CharAt(last) != kParagraphMark) return false;
  const auto& mark = s.AttrsAt(last)->mark;
  return mark != nullptr && mark->table_depth == 0;
}

}  // namespace

std::shared_ptr<Bounds> Doc::NewBounds(Pos start, Pos end) {
  auto b = std::make_shared<Bounds>(Bounds{start, end});
  // Forget dropped ranges whenever the list has doubled since the last sweep: amortised O(1).
  if (live.size() >= prune_at) {
    live.erase(std::remove_if(live.begin(), live.end(), [](const std::weak_ptr<Bounds>& w) { return w.expired(); }),
               live.end());
    prune_at = std::max<std::size_t>(64, 2 * live.size());
  }
  live.push_back(b);
  return b;
}

// Replace without tracking: the characters go, the final mark stays.
static Span PlainReplace(Doc& doc, Pos start, Pos end, const Story& piece);

namespace {

std::shared_ptr<engine::model::RevisionMark> NewMark(const Doc& doc, engine::model::RevisionKind kind) {
  auto mark = std::make_shared<engine::model::RevisionMark>();
  mark->kind = kind;
  if (doc.options != nullptr) {
    mark->author = doc.options->user_name;
    if (doc.options->clock) {
      const engine::model::DateTime d = doc.options->clock();
      mark->date = d;
      char buf[32];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", d.year, d.month, d.day, d.hour, d.minute,
                    d.second);
      mark->date_text = buf;
    }
  }
  return mark;
}

// With changes tracked the replaced characters are marked deleted (the final mark excepted),
// except those the user's own tracked insertion put there, which simply go; the piece, marked
// inserted, goes after them.
Span TrackedReplace(Doc& doc, Pos start, Pos end, const Story& piece) {
  const Pos last = std::max(0, doc.Length() - 1);
  start = std::clamp(start, 0, last);
  Pos cut = std::clamp(end, start, last);
  Story& story = doc.model.main;
  const std::string user = doc.options != nullptr ? doc.options->user_name : std::string();
  std::vector<Span> own;
  story.ForEachRun(start, cut, [&](Pos at, std::u16string_view text, const Attributes& a) {
    if (!a.insertion || a.deletion || a.insertion->author != user) return;
    const Pos to = at + static_cast<Pos>(text.size());
    if (!own.empty() && own.back().end == at) own.back().end = to;
    else own.push_back({at, to});
  });
  for (auto it = own.rbegin(); it != own.rend(); ++it) {
    PlainReplace(doc, it->start, it->end, Story());
    cut -= it->end - it->start;
  }
  if (cut > start) {
    auto deletion = NewMark(doc, engine::model::RevisionKind::Deletion);
    story.MapAttrs(start, cut, [&](const AttrPtr& old) {
      if (old->deletion) return old;
      auto a = std::make_shared<Attributes>(*old);
      a->deletion = deletion;
      return AttrPtr(a);
    });
  }
  Story marked = piece;
  if (!marked.Empty()) {
    auto insertion = NewMark(doc, engine::model::RevisionKind::Insertion);
    marked.MapAttrs(0, marked.Length(), [&](const AttrPtr& old) {
      auto a = std::make_shared<Attributes>(*old);
      a->insertion = insertion;
      return AttrPtr(a);
    });
  }
  story.Insert(cut, marked);
  const Pos added = marked.Length();
  for (std::weak_ptr<Bounds>& w : doc.live) {
    std::shared_ptr<Bounds> b = w.lock();
    if (!b) continue;
    for (Pos* x : {&b->start, &b->end})
      if (*x >= cut) *x += added;
  }
  doc.Edited(start, cut - start, cut - start + added);
  return {cut, cut + added};
}

}  // namespace

Span Replace(Doc& doc, Pos start, Pos end, const Story& piece) {
  if (doc.recorded.track_revisions) return TrackedReplace(doc, start, end, piece);
  return PlainReplace(doc, start, end, piece);
}

static Span PlainReplace(Doc& doc, Pos start, Pos end, const Story& piece) {
  const Pos length = doc.Length();
  start = std::clamp(start, 0, length);
  end = std::clamp(end, start, length);
  Pos cut = end;
  if (start >= length) {
    // Nothing goes after the final mark.
    start = cut = std::max(0, length - 1);
  } else if (end == length && !EndsWithBodyParagraphMark(piece)) {
    cut = length - 1;  // the final mark stays
  }
  Story& story = doc.model.main;
  if (cut > start) story.Erase(start, cut);
  story.Insert(start, piece);
  const Pos added = piece.Length();
  const Pos removed = cut - start;
  std::size_t alive = 0;
  for (std::weak_ptr<Bounds>& w : doc.live) {
    std::shared_ptr<Bounds> b = w.lock();
    if (!b) continue;
    for (Pos* x : {&b->start, &b->end}) {
      if (*x < start) continue;
      *x = *x < cut ? start + added : *x - removed + added;
    }
    doc.live[alive++] = w;
  }
  doc.live.resize(alive);
  doc.Edited(start, removed, added);
  return {start, start + added};
}

Story PlainText(const Doc& doc, Pos at, const std::string& utf8) {
  const std::u16string text = engine::model::Utf8ToUtf16(utf8);
  const Pos length = doc.Length();
  at = std::clamp(at, 0, std::max(0, length - 1));
  Story out;
  if (text.empty()) return out;
  const Story& story = doc.model.main;
  const Span para = story.ParagraphAt(at);
  const AttrPtr& mark_attrs = story.AttrsAt(para.end - 1);
  auto plain = std::make_shared<Attributes>();
  plain->props = at > para.start ? story.AttrsAt(at - 1)->props : mark_attrs->props;
  AttrPtr mark;  // made on first use
  std::u16string run;
  auto flush = [&] {
    if (!run.empty()) out.Append(run, plain);
    run.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      flush();
      if (!mark) {
        auto props = std::make_shared<MarkProps>();
        if (mark_attrs->mark) {
          props->para = mark_attrs->mark->para;
          props->table_depth = mark_attrs->mark->table_depth;
          // A new paragraph takes its neighbour's formatting, not its section: only the mark
          // that ended a section before the edit still ends it.
          if (props->para && props->para->section) {
            auto para = std::make_shared<engine::model::ParaProps>(*props->para);
            para->section.reset();
            props->para = para;
          }
        }
        auto a = std::make_shared<Attributes>();
        a->props = plain->props;
        a->mark = props;
        mark = a;
      }
      out.Append(u"\r", mark);
      continue;
    }
    if (c == kCellOrRowMark) Fail(kErrBadParameter, "Text cannot hold an end-of-cell or end-of-row mark");
    run += c;
  }
  flush();
  return out;
}

Span InsertText(Doc& doc, Pos at, const std::string& utf8) {
  const Pos length = doc.Length();
  at = std::min(at, std::max(0, length - 1));
  return Replace(doc, at, at, PlainText(doc, at, utf8));
}

void DeleteRange(Doc& doc, Pos start, Pos end) {
  const Story& story = doc.model.main;
  const Pos last = doc.Length() - 1;  // the final mark
  if (start == end) {
    if (start >= last || story.CharAt(start) == kCellOrRowMark) return;
    end = start + 1;
  }
  end = std::min(end, last);
  if (end <= start) return;
  // A table row goes only when the range holds all of it; of the other rows it touches, the
  // cells lose their text and keep their marks.
  std::vector<Span> parts;
  if (TableDepthAt(doc, start) == 0 && TableDepthAt(doc, end - 1) == 0) {
    parts.push_back({start, end});
  } else {
    Pos from = start;
    for (Pos k = story.ParagraphEndsBefore(start);; ++k) {
      const Pos m = story.NthParagraphEnd(k);
      if (m >= end) break;
      const auto& mark = story.AttrsAt(m)->mark;
      if (mark == nullptr || mark->table_depth == 0 || story.CharAt(m) != kCellOrRowMark) continue;
      const Span row = RowAt(doc, m);
      if (row.start >= start && row.end <= end) continue;
      if (m > from) parts.push_back({from, m});
      from = m + 1;
    }
    if (end > from) parts.push_back({from, end});
  }
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) Replace(doc, it->start, it->end, Story());
}

engine::model::Document Capture(const Doc& doc, Pos start, Pos end) {
  engine::model::Document out;
  out.defs = doc.model.defs;
  const Story& story = doc.model.main;
  out.main = story.Slice(start, end);
  // The headers and footers its sections may name.
  out.headers_footers = doc.model.headers_footers;
  // The notes whose references the copy holds go with it.
  if (!doc.model.footnotes.empty() || !doc.model.endnotes.empty()) {
    if (start == 0 && end >= doc.Length()) {
      out.footnotes = doc.model.footnotes;
      out.endnotes = doc.model.endnotes;
    } else {
      story.ForEachRun(start, end, [&](Pos, std::u16string_view, const Attributes& a) {
        if (!a.note) return;
        const auto& from = a.note->endnote ? doc.model.endnotes : doc.model.footnotes;
        auto it = from.find(a.note->id);
        if (it != from.end()) (a.note->endnote ? out.endnotes : out.footnotes).emplace(it->first, it->second);
      });
    }
  }
  if (end <= start || TableDepthAt(doc, end - 1) == 0 || IsRowMark(doc, end - 1)) return out;
  // The copy ends inside a table row whose end-of-row mark it does not hold: from the last
  // end-of-row mark it holds on, the cells' text becomes paragraphs.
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
  Story rebuilt;
  story.ForEachRun(from, end, [&](Pos, std::u16string_view text, const Attributes& a) {
    if (a.mark == nullptr) {
      rebuilt.Append(text, std::make_shared<Attributes>(a));
      return;
    }
    for (char16_t c : text) {
      (void)c;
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
  out.main.Erase(from - start, end - start);
  out.main.Append(rebuilt);
  return out;
}

Span InsertEntry(Doc& doc, Pos start, Pos end, const engine::model::Document& content) {
  if (content.defs != doc.model.defs) {
    const auto& theirs = content.defs->styles.styles;
    bool missing = false;
    for (const auto& [id, style] : theirs)
      if (doc.model.defs->styles.Find(id) == nullptr) missing = true;
    if (missing) {
      auto& mine = doc.model.MutableDefs().styles.styles;
      for (const auto& [id, style] : theirs) mine.emplace(id, style);
    }
  }
  Story piece = content.main;
  // The headers and footers the piece's sections name, where the document has none by that name.
  for (const auto& [name, story] : content.headers_footers) doc.model.headers_footers.emplace(name, story);
  // Notes: a note whose id the document already uses gets a fresh id, and the piece's
  // references to it follow.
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
  if (!renumbered.empty()) {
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
  const Pos length = doc.Length();
  const Pos at = std::min(start, std::max(0, length - 1));
  // A copy's last paragraph mark ends its section only where it becomes the story's final mark
  // (the section that mark carries is its story's last, the document's own page setup).
  // Anywhere else it would start a new section after the inserted text.
  const bool becomes_final = end >= length && EndsWithBodyParagraphMark(piece);
  if (!becomes_final && !piece.Empty()) {
    const Pos last = piece.Length() - 1;
    const auto& mark = piece.AttrsAt(last)->mark;
    if (mark != nullptr && mark->para != nullptr && mark->para->section != nullptr) {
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
  }
  const bool starts_with_table = !piece.Empty() && [&] {
    const Span first = piece.ParagraphAt(0);
    const auto& mark = piece.AttrsAt(first.end - 1)->mark;
    return mark != nullptr && mark->table_depth > 0;
  }();
  if (starts_with_table && doc.model.main.ParagraphAt(at).start != at) {
    // A table row cannot begin inside a paragraph: the paragraph is split there.
    Story split = PlainText(doc, at, "\r");
    split.Append(piece);
    return Replace(doc, start, end, split);
  }
  return Replace(doc, start, end, piece);
}

std::string TextOf(const Doc& doc, Pos start, Pos end) {
  std::u16string text = doc.model.main.Text(start, end);
  std::u16string shown;
  shown.reserve(text.size());
  for (char16_t c : text) {
    if (c == kCellOrRowMark) {
      shown += u"\r\a";
    } else {
      shown += c;
    }
  }
  return engine::model::Utf16ToUtf8(shown);
}

}  // namespace host::embedded
