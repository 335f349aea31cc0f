// Edits of an open document's main story, and moving the live bounds along with them.

#include "host/embedded/edits.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/model/text.h"
#include "host/embedded/units.h"

namespace host::embedded {

using engine::model::kCellOrRowMark;
using engine::model::kColumnBreak;
using engine::model::kLineBreak;
using engine::model::kNonBreakingHyphen;
using engine::model::kPageBreak;
using engine::model::kSoftHyphen;
using engine::model::kTab;
using engine::model::kParagraphMark;
using engine::model::MarkProps;

bool EndsWithBodyParagraphMark(const Story& s) {
  if (s.Empty()) return false;
  const Pos last = s.Length() - 1;
  if (s.CharAt(last) != kParagraphMark) return false;
  const auto& mark = s.AttrsAt(last)->mark;
  return mark != nullptr && mark->table_depth == 0;
}

// Replace without tracking: the characters go, the final mark stays.
static Span PlainReplace(Doc& doc, Pos start, Pos end, const Story& piece);

namespace {

// After [start, cut) was replaced by `added` characters: bounds inside it go to the end of the
// new text, those after it move by the difference.
void MoveBounds(Doc& doc, Pos start, Pos cut, Pos added) {
  const Pos removed = cut - start;
  for (LiveBounds* b = doc.live; b != nullptr; b = b->next) {
    for (Pos* x : {&b->start, &b->end}) {
      if (*x < start) continue;
      *x = *x < cut ? start + added : *x - removed + added;
    }
  }
}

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
  MoveBounds(doc, cut, cut, added);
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
  MoveBounds(doc, start, cut, added);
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
  Story::Builder built;
  bool built_any = false;
  std::u16string run;
  auto flush = [&] {
    if (!run.empty()) built.Append(run, plain);
    built_any = built_any || !run.empty();
    run.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Ordinary characters go on in one piece up to the next that needs a look.
    std::size_t plain_end = i;
    while (plain_end < text.size() && text[plain_end] >= 0x20) ++plain_end;
    if (plain_end > i) {
      run.append(text, i, plain_end - i);
      i = plain_end;
      if (i == text.size()) break;
    }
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
      built.Append(u"\r", mark);
      built_any = true;
      continue;
    }
    if (c == kCellOrRowMark) Fail(kErrBadParameter, "Text cannot hold an end-of-cell or end-of-row mark");
    // Plain text carries no object and no note: their codes, and the other control characters
    // without a meaning in a story, arrive from outside (an author's name, a file name) and
    // stand as the replacement character.
    if (c < 0x20 && c != kTab && c != kLineBreak && c != kPageBreak && c != kColumnBreak && c != kNonBreakingHyphen &&
        c != kSoftHyphen)
      c = u'\uFFFD';
    run += c;
  }
  // Text of one paragraph (a note) is one run: a story of it at its size, without a leaf
  // opened at the full size to be filled.
  if (!built_any) return Story(run, plain);
  flush();
  return built.Finish();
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
    // The row last found at each depth: a row is looked up once, not once for each of its
    // cells, so that a wide row costs time in proportion to its cells.
    std::vector<Span> rows;
    for (Pos k = story.ParagraphEndsBefore(start);; ++k) {
      const Pos m = story.NthParagraphEnd(k);
      if (m >= end) break;
      const auto& mark = story.AttrsAt(m)->mark;
      if (mark == nullptr || mark->table_depth == 0 || story.CharAt(m) != kCellOrRowMark) continue;
      const auto depth = static_cast<std::size_t>(mark->table_depth);
      if (rows.size() < depth) rows.resize(depth, Span{0, 0});
      Span& row = rows[depth - 1];
      if (m < row.start || m >= row.end) row = RowAt(doc, m);
      if (row.start >= start && row.end <= end) continue;
      if (m > from) parts.push_back({from, m});
      from = m + 1;
    }
    if (end > from) parts.push_back({from, end});
  }
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) Replace(doc, it->start, it->end, Story());
}

std::string TextOf(const Doc& doc, Pos start, Pos end) { return TextOf(doc.model.main, start, end); }

std::string TextOf(const Story& story, Pos start, Pos end) {
  std::u16string text = story.Text(start, end);
  if (text.find(kCellOrRowMark) == std::u16string::npos) return engine::model::Utf16ToUtf8(text);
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
