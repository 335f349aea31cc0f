// The units the selection moves by: character, word, sentence, line, paragraph, row, story.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "engine/layout/sentences.h"
#include "host/embedded/units.h"

namespace host::embedded {

using engine::model::kCellOrRowMark;

namespace {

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

// The sentence boundaries of `text` in `lang`, as SentenceBoundaries gives them. The text asked
// about last is kept with its answer: a selection's StartOf and EndOf of a sentence, and the
// revisions of one paragraph one after another, ask about the same paragraph again.
const std::vector<std::int32_t>& Boundaries(const std::u16string& text, const std::string& lang) {
  struct Last {
    bool set = false;
    std::u16string text;
    std::string lang;
    std::vector<std::int32_t> bounds;
  };
  thread_local Last last;
  if (!last.set || last.text != text || last.lang != lang) {
    last.bounds = engine::layout::SentenceBoundaries(text, lang);
    last.text = text;
    last.lang = lang;
    last.set = true;
  }
  return last.bounds;
}

}  // namespace

// ICU's sentence rules in the language of the text at p (the document's default language when
// the text names none), with that language's abbreviations not ending a sentence.
Span SentenceAt(const Doc& doc, Pos p) { return SentenceAt(doc.model.main, *doc.model.defs, p); }

Span SentenceAt(const Story& story, const engine::model::Definitions& defs, Pos p) {
  p = std::clamp(p, 0, std::max(0, story.Length() - 1));
  const Span para = story.ParagraphAt(p);
  std::u16string text = story.Text(para.start, para.end);
  for (char16_t& c : text)
    if (c == kCellOrRowMark) c = u'\r';
  std::string lang;
  if (p < story.Length() && story.AttrsAt(p)->props && story.AttrsAt(p)->props->lang) {
    lang = *story.AttrsAt(p)->props->lang;
  } else if (defs.styles.default_rpr.lang) {
    lang = *defs.styles.default_rpr.lang;
  }
  const std::vector<std::int32_t>& bounds = Boundaries(text, lang);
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
