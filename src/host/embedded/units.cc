// Table structure, and the units the selection moves by.

#include <algorithm>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "engine/layout/sentences.h"
#include "host/embedded/state.h"

namespace host::embedded {

using engine::model::kCellOrRowMark;
using engine::model::MarkKind;

namespace {

const engine::model::MarkProps* MarkAt(const Doc& doc, Pos m) { return doc.model.main.AttrsAt(m)->mark.get(); }

// The paragraph holding p and its text, marks given to ICU as paragraph separators.
icu::UnicodeString ParagraphText(const Doc& doc, Pos p, Span& para) {
  para = doc.model.main.ParagraphAt(p);
  std::u16string text = doc.model.main.Text(para.start, para.end);
  for (char16_t& c : text)
    if (c == kCellOrRowMark) c = u'\r';
  return icu::UnicodeString(text.data(), static_cast<int32_t>(text.size()));
}

// The word break iterator, made once per thread.
icu::BreakIterator& WordIterator() {
  thread_local std::unique_ptr<icu::BreakIterator> words;
  if (!words) {
    UErrorCode status = U_ZERO_ERROR;
    words.reset(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !words) Fail(kErrCommandFailed, "The break iterator could not be created");
  }
  return *words;
}

// The word holding p, with the spaces after it.
Span WordAt(const Doc& doc, Pos p) {
  Span para;
  icu::UnicodeString text = ParagraphText(doc, p, para);
  icu::BreakIterator& it = WordIterator();
  it.setText(text);
  const int32_t off = p - para.start;
  int32_t from = it.preceding(off + 1);
  if (from == icu::BreakIterator::DONE) from = 0;
  int32_t to = it.following(off);
  if (to == icu::BreakIterator::DONE) to = text.length();
  while (to < text.length() && text.charAt(to) == u' ') ++to;
  return {para.start + from, para.start + to};
}

}  // namespace

int TableDepthAt(const Doc& doc, Pos p) {
  const Pos length = doc.Length();
  if (length == 0) return 0;
  const Span para = doc.model.main.ParagraphAt(std::clamp(p, 0, length - 1));
  const auto* mark = MarkAt(doc, para.end - 1);
  return mark ? mark->table_depth : 0;
}

bool IsRowMark(const Doc& doc, Pos p) {
  if (p < 0 || p >= doc.Length() || doc.model.main.CharAt(p) != kCellOrRowMark) return false;
  const auto* mark = MarkAt(doc, p);
  return mark != nullptr && mark->kind == MarkKind::Row;
}

Span RowAt(const Doc& doc, Pos p) {
  const Story& story = doc.model.main;
  p = std::clamp(p, 0, doc.Length() - 1);
  const int depth = TableDepthAt(doc, p);
  if (depth == 0) Fail(kErrCommandFailed, "The selection is not in a table");
  Span row{0, 0};
  const Pos marks = story.ParagraphEndCount();
  for (Pos k = story.ParagraphEndsBefore(p);; ++k) {
    if (k >= marks) Fail(kErrCommandFailed, "The table row has no end-of-row mark");
    const Pos m = story.NthParagraphEnd(k);
    const auto* mark = MarkAt(doc, m);
    if (mark == nullptr || mark->table_depth < depth) Fail(kErrCommandFailed, "The table row has no end-of-row mark");
    if (mark->kind == MarkKind::Row && mark->table_depth == depth) {
      row.end = m + 1;
      break;
    }
  }
  for (Pos k = story.ParagraphEndsBefore(p) - 1; k >= 0; --k) {
    const Pos m = story.NthParagraphEnd(k);
    const auto* mark = MarkAt(doc, m);
    if (mark == nullptr || mark->table_depth < depth || (mark->kind == MarkKind::Row && mark->table_depth == depth)) {
      row.start = m + 1;
      break;
    }
  }
  return row;
}

// ICU's sentence rules in the language of the text at p (the document's default language when
// the text names none), with that language's abbreviations not ending a sentence.
Span SentenceAt(const Doc& doc, Pos p) {
  const Story& story = doc.model.main;
  p = std::clamp(p, 0, std::max(0, doc.Length() - 1));
  const Span para = story.ParagraphAt(p);
  std::u16string text = story.Text(para.start, para.end);
  for (char16_t& c : text)
    if (c == kCellOrRowMark) c = u'\r';
  std::string lang;
  if (p < doc.Length() && story.AttrsAt(p)->props && story.AttrsAt(p)->props->lang) {
    lang = *story.AttrsAt(p)->props->lang;
  } else if (doc.model.defs->styles.default_rpr.lang) {
    lang = *doc.model.defs->styles.default_rpr.lang;
  }
  const std::vector<std::int32_t> bounds = engine::layout::SentenceBoundaries(text, lang);
  const std::int32_t off = p - para.start;
  // The sentence holding off: the last boundary at or before it, and the next one.
  auto next = std::upper_bound(bounds.begin(), bounds.end(), off);
  const std::int32_t from = next == bounds.begin() ? 0 : *(next - 1);
  const std::int32_t to = next == bounds.end() ? static_cast<std::int32_t>(text.size()) : *next;
  return {para.start + from, para.start + to};
}

Span LineAt(EmbeddedHost::Impl& host, Doc& doc, Pos p) { return host.Layout(doc).LineAt(p); }

Span UnitAt(EmbeddedHost::Impl& host, Doc& doc, std::int32_t unit, Pos p) {
  const Pos length = doc.Length();
  p = std::clamp(p, 0, std::max(0, length - 1));
  switch (unit) {
    case wdCharacter: return {p, std::min(p + 1, length)};
    case wdWord: return WordAt(doc, p);
    case wdSentence: return SentenceAt(doc, p);
    case wdParagraph: return doc.model.main.ParagraphAt(p);
    case wdLine: return LineAt(host, doc, p);
    case wdStory: return {0, length};
    case wdRow: return RowAt(doc, p);
    default: break;
  }
  Fail(kErrBadParameter, "The unit " + std::to_string(unit) + " is not available here");
}

}  // namespace host::embedded
