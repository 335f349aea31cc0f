#include "engine/layout/width_table.h"

#include <hb-aat.h>
#include <hb-ot.h>

#include <mutex>

namespace engine::layout {

namespace {

// Word lays out without ligatures unless the text asks for them, and kerns pairs only where
// the formatting asks for it (w:kern).
const hb_feature_t kFeatures[2][3] = {
    {{HB_TAG('l', 'i', 'g', 'a'), 0, 0, static_cast<unsigned>(-1)},
     {HB_TAG('c', 'l', 'i', 'g'), 0, 0, static_cast<unsigned>(-1)},
     {HB_TAG('k', 'e', 'r', 'n'), 0, 0, static_cast<unsigned>(-1)}},
    {{HB_TAG('l', 'i', 'g', 'a'), 0, 0, static_cast<unsigned>(-1)},
     {HB_TAG('c', 'l', 'i', 'g'), 0, 0, static_cast<unsigned>(-1)},
     {HB_TAG('k', 'e', 'r', 'n'), 1, 0, static_cast<unsigned>(-1)}},
};

// A font's GSUB or GPOS table, read with every offset checked: a read outside it marks the
// reader as failed (and gives 0), and the table is then not used at all.
class LayoutTable {
 public:
  LayoutTable(hb_face_t* face, hb_tag_t tag, unsigned glyphs)
      : blob_(hb_face_reference_table(face, tag)), glyphs_(glyphs), gpos_(tag == HB_OT_TAG_GPOS) {
    unsigned n = 0;
    data_ = reinterpret_cast<const std::uint8_t*>(hb_blob_get_data(blob_, &n));
    size_ = n;
  }
  ~LayoutTable() { hb_blob_destroy(blob_); }
  LayoutTable(const LayoutTable&) = delete;
  LayoutTable& operator=(const LayoutTable&) = delete;

  bool ok() const { return ok_; }
  bool empty() const { return size_ == 0; }

  // Adds to `triggers` the glyphs at which lookup `index` can start to match in a text made of
  // glyphs in `allowed`: the first glyph's coverage of each subtable; for a context given by
  // coverages, only when every glyph of the context can be one of `allowed`. Mark attachments
  // start at the mark.
  void AddTriggers(unsigned index, const std::vector<char>& allowed, std::vector<char>& triggers) {
    Lookup lookup = Resolve(index);
    for (std::size_t sub : lookup.subtables) {
      const unsigned fmt = U16(sub);
      const bool context = lookup.type == (gpos_ ? 7u : 5u);
      const bool chain = lookup.type == (gpos_ ? 8u : 6u);
      if ((context || chain) && fmt == 3) {
        std::vector<std::size_t> coverages;
        std::size_t first = 0;
        if (context) {
          const unsigned count = U16(sub + 2);
          for (unsigned i = 0; i < count; ++i) coverages.push_back(sub + U16(sub + 6 + 2 * i));
          if (count == 0) ok_ = false;
          first = coverages.empty() ? 0 : coverages.front();
        } else {
          std::size_t at = sub + 2;
          for (int part = 0; part < 3; ++part) {
            const unsigned count = U16(at);
            if (part == 1) {
              if (count == 0) ok_ = false;
              first = sub + U16(at + 2);
            }
            for (unsigned i = 0; i < count; ++i) coverages.push_back(sub + U16(at + 2 + 2 * i));
            at += 2 + 2 * static_cast<std::size_t>(count);
          }
        }
        bool possible = true;
        for (std::size_t c : coverages) possible = possible && Intersects(c, allowed);
        if (possible) AddCoverage(first, triggers);
        continue;
      }
      const bool known = lookup.type >= 1 && lookup.type <= 8 && (gpos_ || lookup.type != 7);
      if (!known || (fmt != 1 && fmt != 2)) ok_ = false;
      // Every other subtable starts with its format and the coverage of the glyph it starts at
      // (for a mark attachment, the mark's).
      AddCoverage(sub + U16(sub + 2), triggers);
    }
  }

  // Lookup `index` adjusts pairs of neighbours only (pair positioning that moves the first
  // glyph's advance alone, skipping nothing but marks).
  bool PairsOnly(unsigned index) {
    Lookup lookup = Resolve(index);
    if (!gpos_ || lookup.type != 2 || (lookup.flag & 0x0006) != 0) return false;
    for (std::size_t sub : lookup.subtables)
      if (U16(sub + 6) != 0) return false;  // valueFormat2: the second glyph moves too
    return ok_;
  }

 private:
  struct Lookup {
    unsigned type = 0, flag = 0;
    std::vector<std::size_t> subtables;  // absolute offsets, extensions resolved
  };

  unsigned U16(std::size_t at) {
    if (at + 2 > size_) {
      ok_ = false;
      return 0;
    }
    return static_cast<unsigned>(data_[at] << 8 | data_[at + 1]);
  }
  std::uint32_t U32(std::size_t at) { return static_cast<std::uint32_t>(U16(at)) << 16 | U16(at + 2); }

  Lookup Resolve(unsigned index) {
    Lookup out;
    const std::size_t list = U16(8);
    if (index >= U16(list)) {
      ok_ = false;
      return out;
    }
    const std::size_t at = list + U16(list + 2 + 2 * static_cast<std::size_t>(index));
    out.type = U16(at);
    out.flag = U16(at + 2);
    const unsigned count = U16(at + 4);
    const unsigned extension = gpos_ ? 9 : 7;
    const unsigned type = out.type;
    for (unsigned i = 0; i < count && ok_; ++i) {
      std::size_t sub = at + U16(at + 6 + 2 * i);
      if (type == extension) {
        out.type = U16(sub + 2);
        sub += U32(sub + 4);
      }
      out.subtables.push_back(sub);
    }
    return out;
  }

  // Calls fn(glyph) for each glyph of the coverage table at `at`; false from fn stops.
  template <class Fn>
  void ForCoverage(std::size_t at, Fn fn) {
    const unsigned fmt = U16(at), count = U16(at + 2);
    if (fmt == 1) {
      for (unsigned i = 0; i < count && ok_; ++i)
        if (!Spend(1) || !fn(U16(at + 4 + 2 * static_cast<std::size_t>(i)))) return;
    } else if (fmt == 2) {
      for (unsigned i = 0; i < count && ok_; ++i) {
        const std::size_t r = at + 4 + 6 * static_cast<std::size_t>(i);
        const unsigned start = U16(r), end = U16(r + 2);
        for (unsigned g = start; g <= end && g < glyphs_; ++g)
          if (!Spend(1) || !fn(g)) return;
      }
    } else {
      ok_ = false;
    }
  }
  void AddCoverage(std::size_t at, std::vector<char>& set) {
    ForCoverage(at, [&](unsigned g) {
      if (g < set.size()) set[g] = 1;
      return true;
    });
  }
  bool Intersects(std::size_t at, const std::vector<char>& set) {
    bool found = false;
    ForCoverage(at, [&](unsigned g) {
      found = g < set.size() && set[g];
      return !found;
    });
    return found;
  }
  // A font whose tables would take too long to read (ranges over and over) is not tabled.
  bool Spend(unsigned n) {
    budget_ -= n;
    if (budget_ < 0) ok_ = false;
    return ok_;
  }

  hb_blob_t* blob_;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  unsigned glyphs_;
  bool gpos_;
  bool ok_ = true;
  long budget_ = 8'000'000;
};

std::vector<unsigned> Members(hb_set_t* set) {
  std::vector<unsigned> out;
  for (hb_codepoint_t v = HB_SET_VALUE_INVALID; hb_set_next(set, &v);) out.push_back(v);
  return out;
}

// The lookups of the plan for `script` (Latin, or none: a text of common characters only).
void PlanLookups(hb_face_t* face, hb_script_t script, bool kern, hb_tag_t table, hb_set_t* out) {
  hb_segment_properties_t props = HB_SEGMENT_PROPERTIES_DEFAULT;
  props.direction = HB_DIRECTION_LTR;
  props.script = script;
  props.language = hb_language_get_default();
  hb_shape_plan_t* plan = hb_shape_plan_create_cached(face, &props, kFeatures[kern ? 1 : 0], 3, nullptr);
  hb_ot_shape_plan_collect_lookups(plan, table, out);
  hb_shape_plan_destroy(plan);
}

// Lookups that only the automatic fractions use: HarfBuzz applies them around a fraction slash
// (U+2044, which is not in the table) and nowhere else.
void FractionOnlyLookups(hb_face_t* face, hb_tag_t table, hb_set_t* out) {
  const hb_tag_t fraction[] = {HB_TAG('f', 'r', 'a', 'c'), HB_TAG('n', 'u', 'm', 'r'), HB_TAG('d', 'n', 'o', 'm'), HB_TAG_NONE};
  hb_ot_layout_collect_lookups(face, table, nullptr, nullptr, fraction, out);
  std::vector<hb_tag_t> others;
  unsigned total = hb_ot_layout_table_get_feature_tags(face, table, 0, nullptr, nullptr);
  std::vector<hb_tag_t> tags(total);
  hb_ot_layout_table_get_feature_tags(face, table, 0, &total, tags.data());
  for (hb_tag_t t : tags)
    if (t != fraction[0] && t != fraction[1] && t != fraction[2]) others.push_back(t);
  others.push_back(HB_TAG_NONE);
  hb_set_t* used = hb_set_create();
  hb_ot_layout_collect_lookups(face, table, nullptr, nullptr, others.data(), used);
  hb_set_subtract(out, used);
  hb_set_destroy(used);
}

// The font's kern table (absent, or in the OpenType form) kerns by pairs of glyphs alone: its
// subtables are horizontal pair lists or class tables.
bool KernTableHoldsPairs(hb_face_t* face) {
  hb_blob_t* blob = hb_face_reference_table(face, HB_TAG('k', 'e', 'r', 'n'));
  unsigned n = 0;
  const auto* d = reinterpret_cast<const std::uint8_t*>(hb_blob_get_data(blob, &n));
  auto u16 = [&](std::size_t at) { return at + 2 <= n ? static_cast<unsigned>(d[at] << 8 | d[at + 1]) : 0x10000u; };
  bool pairs = n == 0;
  if (n >= 4 && u16(0) == 0) {
    pairs = true;
    std::size_t at = 4;
    for (unsigned i = 0, count = u16(2); i < count && pairs; ++i) {
      const unsigned length = u16(at + 2), coverage = u16(at + 4);
      const unsigned format = coverage >> 8;
      // Bit 0: horizontal; bits 1 and 2: minimum values and cross-stream kerning.
      pairs = coverage != 0x10000u && length >= 6 && (format == 0 || format == 2) && (coverage & 0x7) == 0x1;
      at += length;
    }
  }
  hb_blob_destroy(blob);
  return pairs;
}

bool Allowed(hb_unicode_funcs_t* uf, char16_t c, bool& latin) {
  const hb_script_t script = hb_unicode_script(uf, c);
  if (script != HB_SCRIPT_LATIN && script != HB_SCRIPT_COMMON) return false;
  latin = script == HB_SCRIPT_LATIN;
  if (c == 0x2044) return false;  // the fraction slash makes fractions of the digits around it
  switch (hb_unicode_general_category(uf, c)) {
    case HB_UNICODE_GENERAL_CATEGORY_CONTROL:
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
    case HB_UNICODE_GENERAL_CATEGORY_UNASSIGNED:
    case HB_UNICODE_GENERAL_CATEGORY_PRIVATE_USE:
    case HB_UNICODE_GENERAL_CATEGORY_SURROGATE:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_LINE_SEPARATOR:
    case HB_UNICODE_GENERAL_CATEGORY_PARAGRAPH_SEPARATOR:
      return false;
    case HB_UNICODE_GENERAL_CATEGORY_SPACE_SEPARATOR:
      // Other spaces take widths of their own where the font lacks them.
      return c == u' ' || c == 0x00A0;
    default:
      return true;
  }
}

}  // namespace

hb_buffer_t* WidthTable::ThreadBuffer() {
  thread_local struct Holder {
    hb_buffer_t* buffer = hb_buffer_create();
    ~Holder() { hb_buffer_destroy(buffer); }
  } holder;
  return holder.buffer;
}

void WidthTable::Shape(hb_font_t* font, hb_buffer_t* buffer, std::u16string_view text, bool kern, hb_script_t script) {
  hb_buffer_clear_contents(buffer);
  hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.data()), static_cast<int>(text.size()), 0,
                      static_cast<int>(text.size()));
  if (script != HB_SCRIPT_INVALID) hb_buffer_set_script(buffer, script);
  // Direction and script from the text itself: right-to-left words are shaped as such (joined
  // forms have advances of their own), their glyphs in visual order.
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font, buffer, kFeatures[kern ? 1 : 0], 3);
}

std::unique_ptr<WidthTable> WidthTable::Build(hb_font_t* font) {
  hb_face_t* face = hb_font_get_face(font);
  if (hb_aat_layout_has_substitution(face) || hb_aat_layout_has_positioning(face) || hb_aat_layout_has_tracking(face) ||
      hb_ot_var_has_data(face))
    return nullptr;
  const unsigned glyphs = hb_face_get_glyph_count(face);
  hb_unicode_funcs_t* uf = hb_unicode_funcs_get_default();
  auto table = std::unique_ptr<WidthTable>(new WidthTable());
  table->font_ = font;
  table->entries_.resize(kEntries);
  std::vector<char> allowed(glyphs, 0);
  auto each_char = [](auto fn) {
    for (char32_t c = 0; c < 0x0800; ++c) fn(static_cast<char16_t>(c));
    for (char32_t c = 0x2000; c < 0x20D0; ++c) fn(static_cast<char16_t>(c));
  };
  each_char([&](char16_t c) {
    bool latin = false;
    hb_codepoint_t g = 0;
    if (!Allowed(uf, c, latin) || !hb_font_get_nominal_glyph(font, c, &g) || g == 0 || g >= glyphs || g > 0xFFFF) return;
    // Marks lose their advance in shaping; ligatures and their parts are not taken either.
    if (hb_ot_layout_get_glyph_class(face, g) != HB_OT_LAYOUT_GLYPH_CLASS_UNCLASSIFIED &&
        hb_ot_layout_get_glyph_class(face, g) != HB_OT_LAYOUT_GLYPH_CLASS_BASE_GLYPH)
      return;
    Entry& e = table->entries_[static_cast<std::size_t>(Index(c))];
    e.glyph = static_cast<std::uint16_t>(g);
    e.advance = hb_font_get_glyph_h_advance(font, g);
    e.flags = kInTable | (latin ? kLatin : 0);
    allowed[g] = 1;
  });

  // Glyphs at which a lookup of the unkerned plans can start are shaped.
  std::vector<char> triggers(glyphs, 0);
  for (hb_tag_t tag : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
    hb_set_t* lookups = hb_set_create();
    for (hb_script_t script : {HB_SCRIPT_LATIN, HB_SCRIPT_INVALID}) PlanLookups(face, script, false, tag, lookups);
    hb_set_t* fraction = hb_set_create();
    FractionOnlyLookups(face, tag, fraction);
    hb_set_subtract(lookups, fraction);
    hb_set_destroy(fraction);
    LayoutTable reader(face, tag, glyphs);
    for (unsigned l : Members(lookups)) reader.AddTriggers(l, allowed, triggers);
    hb_set_destroy(lookups);
    if (!reader.ok()) return nullptr;
  }
  for (Entry& e : table->entries_)
    if ((e.flags & kInTable) && triggers[e.glyph]) e.flags = 0;
  table->plain_.resize(kEntries);
  for (int i = 0; i < kEntries; ++i) {
    const Entry& e = table->entries_[static_cast<std::size_t>(i)];
    table->plain_[static_cast<std::size_t>(i)] = (e.flags & kInTable) ? e.advance : kNone;
  }

  // Kerned, the lookups that kerning adds must position pairs alone; without any, HarfBuzz
  // kerns by the font's old kern table, which must hold pairs alone.
  LayoutTable gpos(face, HB_OT_TAG_GPOS, glyphs);
  for (int latin = 0; latin < 2; ++latin) {
    const hb_script_t script = latin ? HB_SCRIPT_LATIN : HB_SCRIPT_INVALID;
    bool pairs = true;
    for (hb_tag_t tag : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
      hb_set_t* kerned = hb_set_create();
      hb_set_t* plain = hb_set_create();
      PlanLookups(face, script, true, tag, kerned);
      PlanLookups(face, script, false, tag, plain);
      hb_set_subtract(kerned, plain);
      const std::vector<unsigned> added = Members(kerned);
      hb_set_destroy(kerned);
      hb_set_destroy(plain);
      if (tag == HB_OT_TAG_GSUB) {
        pairs = pairs && added.empty();
        continue;
      }
      for (unsigned l : added) pairs = pairs && gpos.PairsOnly(l);
      if (added.empty()) pairs = pairs && KernTableHoldsPairs(face);
    }
    table->kern_pairs_[latin] = pairs && gpos.ok();
  }
  return table;
}

bool WidthTable::Measure(std::u16string_view text, bool kern, std::int64_t& advance) const {
  std::int64_t sum = 0;
  bool latin = false;
  for (char16_t c : text) {
    const int i = Index(c);
    if (i < 0) return false;
    const Entry& e = entries_[static_cast<std::size_t>(i)];
    if (!(e.flags & kInTable)) return false;
    sum += e.advance;
    latin = latin || (e.flags & kLatin);
  }
  if (kern && !kern_pairs_[latin ? 1 : 0]) return false;
  if (kern)
    for (std::size_t k = 1; k < text.size(); ++k)
      sum += Pair(latin, entries_[static_cast<std::size_t>(Index(text[k - 1]))], text[k - 1],
                  entries_[static_cast<std::size_t>(Index(text[k]))], text[k]);
  advance = sum;
  return true;
}

std::int32_t WidthTable::Pair(bool latin, const Entry& a, char16_t ca, const Entry& b, char16_t cb) const {
  const int da = DenseId(ca), db = DenseId(cb);
  if (da < 0 || db < 0) return ShapedPair(latin, a, ca, b, cb);
  std::call_once(dense_once_[latin], [&] {
    dense_[latin].reset(new std::atomic<std::int16_t>[kDense * kDense]);
    for (int i = 0; i < kDense * kDense; ++i) dense_[latin][i].store(kUnknown, std::memory_order_relaxed);
  });
  std::atomic<std::int16_t>& slot = dense_[latin][da * kDense + db];
  if (const std::int16_t known = slot.load(std::memory_order_relaxed); known != kUnknown) return known;
  const std::int32_t adjust = ShapedPair(latin, a, ca, b, cb);
  if (adjust > kUnknown && adjust <= INT16_MAX) slot.store(static_cast<std::int16_t>(adjust), std::memory_order_relaxed);
  return adjust;
}

std::int32_t WidthTable::ShapedPair(bool latin, const Entry& a, char16_t ca, const Entry& b, char16_t cb) const {
  const std::uint64_t key = static_cast<std::uint64_t>(latin) << 32 | static_cast<std::uint64_t>(a.glyph) << 16 | b.glyph;
  {
    std::shared_lock lock(pairs_mutex_);
    if (auto it = pairs_.find(key); it != pairs_.end()) return it->second;
  }
  // The pair shaped in the script of the text it stands in.
  hb_buffer_t* buffer = ThreadBuffer();
  const char16_t pair[2] = {ca, cb};
  Shape(font_, buffer, std::u16string_view(pair, 2), true, latin ? HB_SCRIPT_LATIN : HB_SCRIPT_INVALID);
  unsigned n = 0;
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
  std::int64_t total = 0;
  for (unsigned i = 0; i < n; ++i) total += pos[i].x_advance;
  const auto adjust = static_cast<std::int32_t>(total - a.advance - b.advance);
  std::unique_lock lock(pairs_mutex_);
  pairs_.emplace(key, adjust);
  return adjust;
}

}  // namespace engine::layout
