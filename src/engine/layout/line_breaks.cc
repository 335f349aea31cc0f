#include "engine/layout/line_breaks.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <cstdint>
#include <memory>

namespace engine::layout {

namespace {

// The line breaking classes the rules cover; Other sends the text to ICU.
enum class Lb : std::uint8_t { Other, Letter, Digit, Space, Infix, Exclam, Quote, CloseParen, Hyphen, Mark, CellMark };

// Classes of the characters below U+0800 and of the general punctuation, from ICU's properties.
class Classes {
 public:
  Classes() {
    for (char32_t c = 0; c < 0x0800; ++c) table_[c] = Of(c);
    for (char32_t c = 0x2000; c < 0x2070; ++c) table_[0x0800 + (c - 0x2000)] = Of(c);
    table_[u'\r'] = Lb::Mark;
    table_[0x0007] = Lb::CellMark;
  }
  Lb operator[](char16_t c) const {
    if (c < 0x0800) return table_[c];
    if (c >= 0x2000 && c < 0x2070) return table_[0x0800 + (c - 0x2000)];
    return Lb::Other;
  }

 private:
  static Lb Of(char32_t c) {
    switch (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_LINE_BREAK)) {
      case U_LB_ALPHABETIC: return Lb::Letter;
      case U_LB_NUMERIC: return Lb::Digit;
      case U_LB_SPACE: return Lb::Space;
      case U_LB_INFIX_NUMERIC: return Lb::Infix;
      case U_LB_EXCLAMATION: return Lb::Exclam;
      case U_LB_QUOTATION: return Lb::Quote;
      case U_LB_CLOSE_PARENTHESIS: return Lb::CloseParen;
      case U_LB_HYPHEN: return Lb::Hyphen;
      default: return Lb::Other;
    }
  }
  std::array<Lb, 0x0800 + 0x70> table_{};
};

// May a line start at a character of class `cur` after one of class `prev` (and before one of
// class `next`, Other at the end)?
// `word_start`: `prev` starts the text or follows a space.
char Opportunity(Lb prev, Lb cur, Lb next, bool word_start) {
  // After a space a number may start with its separator (",5").
  if (prev == Lb::Space && cur == Lb::Infix && next == Lb::Digit) return 1;
  if (cur == Lb::Space || cur == Lb::Infix || cur == Lb::Exclam || cur == Lb::CloseParen || cur == Lb::Mark) return 0;
  // A cell mark combines with what it follows, and counts as a letter after a space.
  if (cur == Lb::CellMark) return prev == Lb::Space;
  if (prev == Lb::Space) return 1;
  if (cur == Lb::Hyphen || cur == Lb::Quote || prev == Lb::Quote) return 0;
  // A hyphen breaks before what follows it inside a word, not at a word's start ("-a").
  if (prev == Lb::Hyphen) return cur != Lb::Digit && !word_start;
  if (prev == Lb::Exclam) return 1;
  return 0;  // letters, digits, infix separators and closing parentheses hold together
}

// Opportunity() by the classes of the two characters alone, where they settle it; kAsk where
// the next character's class or the one before them must be looked at (a number's separator
// after a space, a letter after a hyphen).
constexpr char kAsk = 2;
class PairTable {
 public:
  PairTable() {
    for (int p = 0; p < kClasses; ++p)
      for (int c = 0; c < kClasses; ++c) {
        const auto prev = static_cast<Lb>(p), cur = static_cast<Lb>(c);
        const bool ask = (prev == Lb::Space && cur == Lb::Infix) || (prev == Lb::Hyphen && cur == Lb::Letter);
        table_[p][c] = ask ? kAsk : Opportunity(prev, cur, Lb::Other, false);
      }
  }
  char operator()(Lb prev, Lb cur) const { return table_[static_cast<int>(prev)][static_cast<int>(cur)]; }

 private:
  static constexpr int kClasses = static_cast<int>(Lb::CellMark) + 1;
  char table_[kClasses][kClasses];
};

}  // namespace

bool PlainBreakOpportunities(std::u16string_view text, std::vector<char>& out) {
  static const Classes classes;
  static const PairTable pairs;
  out.assign(text.size() + 1, 0);
  if (text.empty()) return true;
  out[0] = 1;
  out[text.size()] = 1;
  const std::size_t n = text.size();
  // Each character is looked up and its opportunity read from the table, without a branch on
  // its class: where the text holds one outside the rules' classes (or a mark before its end)
  // that is noted, and the text given to ICU after all. (Plain pointers: a store through `out`
  // could change the vector for all the compiler knows.)
  const char16_t* t = text.data();
  char* o = out.data();
  bool other = false;
  Lb before = Lb::Space;  // the class two characters back: the text's start counts as a space
  Lb prev = classes[t[0]];
  if (prev == Lb::Other || ((prev == Lb::Mark || prev == Lb::CellMark) && n > 1)) return false;
  for (std::size_t k = 1; k < n; ++k) {
    const Lb cur = classes[t[k]];
    const bool inside = k + 1 < n;
    other |= (cur == Lb::Other) | (inside & ((cur == Lb::Mark) | (cur == Lb::CellMark)));
    char opportunity = pairs(prev, cur);
    if (opportunity == kAsk)
      opportunity = Opportunity(prev, cur, inside ? classes[t[k + 1]] : Lb::Other, before == Lb::Space);
    o[k] = opportunity;
    before = prev;
    prev = cur;
  }
  return !other;
}

std::vector<char> IcuBreakOpportunities(std::u16string_view text) {
  std::vector<char> can_break(text.size() + 1, 0);
  if (text.empty()) return can_break;
  thread_local std::unique_ptr<icu::BreakIterator> breaker;
  if (!breaker) {
    UErrorCode st = U_ZERO_ERROR;
    breaker.reset(icu::BreakIterator::createLineInstance(icu::Locale::getEnglish(), st));
  }
  icu::UnicodeString us(false, text.data(), static_cast<std::int32_t>(text.size()));
  breaker->setText(us);
  for (std::int32_t b = breaker->first(); b != icu::BreakIterator::DONE; b = breaker->next())
    can_break[static_cast<std::size_t>(b)] = 1;
  return can_break;
}

void BreakOpportunities(std::u16string_view text, std::vector<char>& out) {
  if (!PlainBreakOpportunities(text, out)) out = IcuBreakOpportunities(text);
}

}  // namespace engine::layout
