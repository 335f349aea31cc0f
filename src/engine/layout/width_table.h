#pragma once
// Advances without shaping. Where every character of a text maps to a glyph at which no lookup
// of HarfBuzz's shaping plan can start (no substitution, no positioning, not a mark), shaping
// gives the sum of the glyphs' own advances; kerned, plus one pair adjustment between each two
// neighbours, when the font kerns by pair positioning only. The table holds those advances for
// the Latin and common characters below U+0800 and of the general punctuation, and the pair
// adjustments as they are met (each measured once by shaping the pair).
// Internal to src/engine/layout.

#include <hb.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine::layout {

class WidthTable {
 public:
  // The table of `font` (at a scale of one unit per font unit) for shaping without ligatures,
  // kerned or not; null when the font's tables cannot be read or it shapes with AAT tables or
  // variations.
  static std::unique_ptr<WidthTable> Build(hb_font_t* font);

  // Sets `advance` (font units) to what shaping `text` with the layout's features gives, and
  // returns true; false when the table does not answer for the text (it must be shaped).
  bool Measure(std::u16string_view text, bool kern, std::int64_t& advance) const;

  // Unkerned, what Measure sums: the advance of each character the table answers for, kNone for
  // the others, by Index. A text of characters that all have one measures as their sum.
  static constexpr std::int32_t kNone = INT32_MIN;
  const std::int32_t* PlainAdvances() const { return plain_.data(); }
  // Index of a character in the table's blocks, or -1 outside them.
  static int Index(char16_t c) {
    if (c < 0x0800) return c;
    if (c >= 0x2000 && c < 0x20D0) return 0x0800 + (c - 0x2000);
    return -1;
  }

  // The text shaped into `buffer` as the layout shapes it: direction and script from the text,
  // no ligatures, pair kerning only when `kern` asks for it.
  // `script` set: shaped in that script instead of the one its letters give.
  static void Shape(hb_font_t* font, hb_buffer_t* buffer, std::u16string_view text, bool kern,
                    hb_script_t script = HB_SCRIPT_INVALID);
  // A buffer of the calling thread's own, for shaping.
  static hb_buffer_t* ThreadBuffer();

 private:
  struct Entry {
    std::int32_t advance = 0;
    std::uint16_t glyph = 0;
    std::uint8_t flags = 0;  // kInTable, kLatin
  };
  static constexpr std::uint8_t kInTable = 1, kLatin = 2;
  static constexpr int kEntries = 0x0800 + 0xD0;
  // The adjustment shaping puts between two glyphs of the table, kerned, in a text of the script
  // `latin` says (Latin, or none: common characters only).
  std::int32_t Pair(bool latin, const Entry& a, char16_t ca, const Entry& b, char16_t cb) const;
  std::int32_t ShapedPair(bool latin, const Entry& a, char16_t ca, const Entry& b, char16_t cb) const;
  // Pairs of the commonest characters (Latin-1, Latin Extended-A, the quotes and dashes) are
  // kept in a square of atomics, read without a lock; the rest in pairs_.
  static int DenseId(char16_t c) {
    if (c < 0x0180) return c;
    if (c >= 0x2000 && c < 0x2040) return 0x0180 + (c - 0x2000);
    return -1;
  }
  static constexpr int kDense = 0x01C0;
  static constexpr std::int16_t kUnknown = INT16_MIN;

  hb_font_t* font_ = nullptr;
  std::vector<Entry> entries_;
  std::vector<std::int32_t> plain_;  // by Index: entries_' advances, kNone where not in the table
  bool kern_pairs_[2] = {false, false};  // [latin]: kerned texts too, the kerning being by pairs alone
  mutable std::once_flag dense_once_[2];
  mutable std::unique_ptr<std::atomic<std::int16_t>[]> dense_[2];  // [latin]
  mutable std::shared_mutex pairs_mutex_;
  mutable std::unordered_map<std::uint64_t, std::int32_t> pairs_;
};

}  // namespace engine::layout
