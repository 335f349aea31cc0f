#include "engine/layout/sentences.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/filteredbrk.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>
#include <string>

namespace engine::layout {

namespace {

// A language ICU has locale data for; others take English rules and abbreviations.
bool Known(const icu::Locale& locale) {
  std::int32_t count = 0;
  const icu::Locale* available = icu::Locale::getAvailableLocales(count);
  for (std::int32_t i = 0; i < count; ++i)
    if (std::string(available[i].getLanguage()) == locale.getLanguage()) return true;
  return false;
}

std::unique_ptr<icu::BreakIterator> MakeIterator(const std::string& lang) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(lang.empty() ? "en" : lang, status);
  if (U_FAILURE(status) || locale.isBogus() || !Known(locale)) {
    status = U_ZERO_ERROR;
    locale = icu::Locale::getEnglish();
  }
  std::unique_ptr<icu::BreakIterator> base(icu::BreakIterator::createSentenceInstance(locale, status));
  if (U_FAILURE(status) || !base) {
    status = U_ZERO_ERROR;
    base.reset(icu::BreakIterator::createSentenceInstance(icu::Locale::getEnglish(), status));
  }
  // The locale's suppression list (abbreviations); languages without one keep the plain rules.
  status = U_ZERO_ERROR;
  std::unique_ptr<icu::FilteredBreakIteratorBuilder> builder(
      icu::FilteredBreakIteratorBuilder::createInstance(locale, status));
  if (U_FAILURE(status) || !builder) return base;
  status = U_ZERO_ERROR;
  icu::BreakIterator* filtered = builder->wrapIteratorWithFilter(base.release(), status);
  if (U_FAILURE(status) || !filtered) {
    status = U_ZERO_ERROR;
    return std::unique_ptr<icu::BreakIterator>(icu::BreakIterator::createSentenceInstance(locale, status));
  }
  return std::unique_ptr<icu::BreakIterator>(filtered);
}

icu::BreakIterator& IteratorFor(std::string_view lang) {
  thread_local std::map<std::string, std::unique_ptr<icu::BreakIterator>, std::less<>> cache;
  auto it = cache.find(lang);
  if (it == cache.end()) it = cache.emplace(std::string(lang), MakeIterator(std::string(lang))).first;
  return *it->second;
}

// A break after a title that stands before a name ("Dr. Brown") or after an initial ("K. L.
// Brown", "A.B. Jones"), which the languages' lists of abbreviations lack: the text before
// `b` ends with one, its full stop and the spaces after it.
bool AfterNamePrefix(std::u16string_view text, std::size_t b) {
  std::size_t end = b;
  while (end > 0 && (text[end - 1] == u' ' || text[end - 1] == u'\u00A0')) --end;
  if (end == b || end < 2 || text[end - 1] != u'.') return false;
  std::size_t start = end - 1;
  while (start > 0 && u_isalpha(text[start - 1])) --start;
  if (start > 0 && u_isdigit(text[start - 1])) return false;
  const std::u16string_view word = text.substr(start, end - 1 - start);
  if (word.size() == 1) return u_isupper(word[0]) != 0;
  return word == u"Dr" || word == u"Drs";
}

}  // namespace

std::vector<std::int32_t> SentenceBoundaries(std::u16string_view text, std::string_view lang) {
  std::vector<std::int32_t> out{0};
  if (text.empty()) return out;
  icu::BreakIterator& bi = IteratorFor(lang);
  icu::UnicodeString s(false, text.data(), static_cast<std::int32_t>(text.size()));  // read-only alias
  bi.setText(s);
  for (std::int32_t b = bi.next(); b != icu::BreakIterator::DONE; b = bi.next())
    if (b > out.back() && !AfterNamePrefix(text, static_cast<std::size_t>(b))) out.push_back(b);
  if (out.back() != static_cast<std::int32_t>(text.size())) out.push_back(static_cast<std::int32_t>(text.size()));
  return out;
}

}  // namespace engine::layout
