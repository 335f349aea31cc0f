/*
 * Finds a font for a requested family and style, opens it with FreeType and HarfBuzz, and measures
 * text with it in font units. FontCache::Get looks among requests already answered, then among the
 * document's embedded fonts, and then asks fontconfig; a font not yet open goes through Open,
 * which sets its line metrics and registers the Face. A Face answers Advance from its width table,
 * or from cached HarfBuzz shaping where the table cannot measure the text. The cache owns its
 * faces until it is destroyed, so a Face reference lasts as long as the cache.
 */
#include "engine/layout/fonts.h"

#include "engine/layout/width_table.h"

#include <algorithm>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb.h>

#include <cctype>
#include <cstdint>
#include <mutex>
#include <stdexcept>

namespace engine::layout {

namespace {

// Describes the font found, not the one asked for: weight and slant are compared with the request
// to see which styles must be synthesized. An empty `file` means that there is nothing to open.
struct Match {
  std::string file, family;
  int index = 0;
  int weight = 0, slant = 0;
};

Match FcLookup(std::string_view family, bool bold, bool italic) {
  Match m;
  FcPattern* pat = FcPatternCreate();
  std::string fam(family.empty() ? "Times New Roman" : family);
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(fam.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // Both substitutions must run before the match: the first applies the configured aliases and
  // rules, the second fills in what the pattern still leaves open.
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcPattern* found = FcFontMatch(nullptr, pat, &res);
  if (found) {
    FcChar8* file = nullptr;
    FcChar8* fname = nullptr;
    // The string belongs to `found`, so it is copied before the pattern is destroyed.
    if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) m.file = reinterpret_cast<char*>(file);
    if (FcPatternGetString(found, FC_FAMILY, 0, &fname) == FcResultMatch) m.family = reinterpret_cast<char*>(fname);
    FcPatternGetInteger(found, FC_INDEX, 0, &m.index);
    FcPatternGetInteger(found, FC_WEIGHT, 0, &m.weight);
    FcPatternGetInteger(found, FC_SLANT, 0, &m.slant);
    FcPatternDestroy(found);
  }
  FcPatternDestroy(pat);
  return m;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Goes byte by byte; the casts are needed because tolower is undefined for negative char values.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

Face::~Face() {
  // Released in the reverse order of creation. An embedded font's bytes are held by a member,
  // which outlives this body, so both libraries can still read them here.
  widths_.reset();
  if (hb_font_) hb_font_destroy(static_cast<hb_font_t*>(hb_font_));
  if (ft_face_) FT_Done_Face(static_cast<FT_Face>(ft_face_));
}

// A slot of has_glyph_ is 0 while unknown, 1 for absent and 2 for present. Relaxed order is enough
// because the slot is the whole answer, and threads that race store the same value. The lookup
// itself takes the mutex, as the FreeType face is shared.
bool Face::HasGlyph(char32_t c) const {
  if (c < kGlyphKnown)
    if (const std::uint8_t known = has_glyph_[c].load(std::memory_order_relaxed)) return known == 2;
  std::lock_guard lock(ft_mutex_);
  const bool has = FT_Get_Char_Index(static_cast<FT_Face>(ft_face_), c) != 0;
  if (c < kGlyphKnown) has_glyph_[c].store(has ? 2 : 1, std::memory_order_relaxed);
  return has;
}

Shaped Face::ShapeOnce(std::u16string_view text, bool kern) {
  hb_buffer_t* buf = WidthTable::ThreadBuffer();
  WidthTable::Shape(static_cast<hb_font_t*>(hb_font_), buf, text, kern);
  unsigned n = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  Shaped s;
  s.glyphs.reserve(n);
  for (unsigned i = 0; i < n; ++i) {
    // The glyph arrays belong to the buffer, so their values are copied into the result.
    s.glyphs.push_back({info[i].codepoint, pos[i].x_advance, static_cast<std::int32_t>(info[i].cluster)});
    s.advance += pos[i].x_advance;
  }
  return s;
}

const Shaped& Face::Shape(std::u16string_view text, bool kern) {
  auto& cache = cache_[kern ? 1 : 0];
  {
    std::shared_lock lock(cache_mutex_);
    if (auto it = cache.find(text); it != cache.end()) return it->second;
  }
  // Shaped with no lock held, so that a slow text does not stop readers. Two threads may shape the
  // same text; emplace keeps the first entry and drops the second.
  Shaped shaped = ShapeOnce(text, kern);
  std::unique_lock lock(cache_mutex_);
  // Entries are never removed, so what is handed out stays valid.
  return cache.emplace(std::u16string(text), std::move(shaped)).first->second;
}

const WidthTable* Face::Widths() {
  if (widths_built_.load(std::memory_order_acquire)) return widths_.get();
  std::call_once(widths_once_, [&] {
    widths_ = WidthTable::Build(static_cast<hb_font_t*>(hb_font_));
    // Set even when Build gave null, so that a font without a table is not tried again. The
    // release pairs with the acquire above: who sees true also sees widths_.
    widths_built_.store(true, std::memory_order_release);
  });
  return widths_.get();
}

std::int64_t Face::Advance(std::u16string_view text, bool kern) {
  std::int64_t advance = 0;
  if (const WidthTable* t = Widths(); t && t->Measure(text, kern, advance)) return advance;
  // Shape rather than ShapeOnce, so a text the table cannot measure is shaped once and then found
  // in the cache.
  return Shape(text, kern).advance;
}

const std::int32_t* Face::PlainAdvances() {
  const WidthTable* t = Widths();
  return t ? t->PlainAdvances() : nullptr;
}

// True exactly when Advance would answer from the table, without shaping.
bool Face::InWidthTable(std::u16string_view text, bool kern) {
  std::int64_t advance = 0;
  const WidthTable* t = Widths();
  return t && t->Measure(text, kern, advance);
}

FontCache::FontCache() {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) throw std::runtime_error("FreeType could not be initialised");
  ft_library_ = lib;
  LoadFontConfiguration();
}

FontCache::~FontCache() {
  by_request_.clear();
  // The faces must go before the library: FT_Done_FreeType frees the faces still open, and ~Face
  // would then release them a second time.
  faces_.clear();
  if (ft_library_) FT_Done_FreeType(static_cast<FT_Library>(ft_library_));
}

std::string FontCache::MatchFile(std::string_view family, bool bold, bool italic) {
  LoadFontConfiguration();
  return FcLookup(family, bold, italic).file;
}

void FontCache::SetDocumentFonts(const std::vector<model::EmbeddedFont>& fonts) {
  std::lock_guard lock(mutex_);
  if (fonts == document_fonts_) return;
  document_fonts_ = fonts;
  // The same request may now lead to another font, so the answers are forgotten. The faces and
  // by_file_ stay: references already handed out remain valid, and a font needed again is not
  // reopened.
  by_request_.clear();
}

Face& FontCache::Get(std::string_view family, bool bold, bool italic) {
  std::lock_guard lock(mutex_);
  std::string key(family);
  key += bold ? "\x01b" : "\x01r";
  key += italic ? 'i' : 'n';
  if (auto it = by_request_.find(key); it != by_request_.end()) return *it->second;
  if (Face* embedded = Embedded(family, bold, italic)) {
    by_request_.emplace(key, embedded);
    return *embedded;
  }

  Match m = FcLookup(family, bold, italic);
  // The empty name makes FcLookup ask for its default family.
  if (m.file.empty()) m = FcLookup("", bold, italic);
  if (m.file.empty()) throw std::runtime_error("no font file found for \"" + std::string(family) + "\"");
  const bool synth_bold = bold && m.weight < FC_WEIGHT_DEMIBOLD;
  const bool synth_italic = italic && m.slant == FC_SLANT_ROMAN;
  // Several names can lead to one file, so faces are shared by file, index and synthesized styles:
  // "x.ttf" at index 0 is "x.ttf#0", and with a made-up bold "x.ttf#0b", a Face of its own.
  std::string file_key = m.file + "#" + std::to_string(m.index) + (synth_bold ? "b" : "") + (synth_italic ? "i" : "");
  if (auto it = by_file_.find(file_key); it != by_file_.end()) {
    by_request_.emplace(key, it->second);
    return *it->second;
  }

  FT_Face ft = nullptr;
  if (FT_New_Face(static_cast<FT_Library>(ft_library_), m.file.c_str(), m.index, &ft) != 0)
    throw std::runtime_error("font file " + m.file + " could not be loaded for \"" + std::string(family) + "\"");
  Face& face = Open(ft, hb_blob_create_from_file(m.file.c_str()), file_key, synth_bold, synth_italic);
  face.file_ = m.file;
  face.family_ = m.family;
  face.index_ = m.index;
  by_request_.emplace(key, &face);
  return face;
}

Face* FontCache::Embedded(std::string_view family, bool bold, bool italic) {
  const std::string_view name = family.empty() ? std::string_view("Times New Roman") : family;
  // The family's nearest style: one that lacks an asked-for style (synthesized) comes before one
  // that has a style not asked for (which cannot be undone).
  const model::EmbeddedFont* best = nullptr;
  int best_cost = 0;
  for (const model::EmbeddedFont& f : document_fonts_) {
    if (!f.data || !SameName(f.family, name)) continue;
    // Asked for bold upright, a regular font costs 1, a bold italic 2 and an italic 3, so the
    // regular one is taken and made bold. On equal cost the first listed stays.
    int cost = (f.bold == bold ? 0 : f.bold ? 2 : 1) + (f.italic == italic ? 0 : f.italic ? 2 : 1);
    if (!best || cost < best_cost) {
      best = &f;
      best_cost = cost;
    }
  }
  if (!best) return nullptr;
  const bool synth_bold = bold && !best->bold;
  const bool synth_italic = italic && !best->italic;
  // The bytes stay alive as long as a face loaded from them, so their address names them.
  std::string key = "embedded#" + std::to_string(reinterpret_cast<std::uintptr_t>(best->data.get())) +
                    (synth_bold ? "b" : "") + (synth_italic ? "i" : "");
  if (auto it = by_file_.find(key); it != by_file_.end()) return it->second;
  const std::string& bytes = *best->data;
  FT_Face ft = nullptr;
  // A font FreeType cannot open is not an error here: null sends Get on to fontconfig.
  if (FT_New_Memory_Face(static_cast<FT_Library>(ft_library_), reinterpret_cast<const FT_Byte*>(bytes.data()),
                         static_cast<FT_Long>(bytes.size()), 0, &ft) != 0)
    return nullptr;
  hb_blob_t* blob = hb_blob_create(bytes.data(), static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  Face& face = Open(ft, blob, key, synth_bold, synth_italic);
  // FreeType and HarfBuzz read these bytes in place, so the face must share their ownership.
  face.data_ = best->data;
  face.family_ = ft->family_name ? ft->family_name : std::string(name);
  return &face;
}

// Takes over both handles: ~Face releases the FreeType face, and the blob reference is given up
// below. The face is registered under `key` only; Get records the request.
Face& FontCache::Open(void* ft_face, void* hb_blob, const std::string& key, bool synthetic_bold, bool synthetic_italic) {
  auto* blob = static_cast<hb_blob_t*>(hb_blob);
  auto face = std::unique_ptr<Face>(new Face());
  auto ft = static_cast<FT_Face>(ft_face);
  face->ft_face_ = ft;
  // Formats that do not scale may give no em size; 1000 keeps the scale from being zero.
  face->upem_ = ft->units_per_EM ? ft->units_per_EM : 1000;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
  constexpr FT_UShort kUseTypoMetrics = 1 << 7;
  if (os2 && os2->version != 0xFFFF && os2->version >= 4 && (os2->fsSelection & kUseTypoMetrics) &&
      os2->sTypoAscender - os2->sTypoDescender > 0) {
    // A font that asks to be set by its typographic metrics (Caladea, Cambria's substitute,
    // whose Windows box is much taller than Cambria's line): their line gap goes above the text.
    face->ascent_ = os2->sTypoAscender + std::max<int>(0, os2->sTypoLineGap);
    // Descenders below the baseline are negative in this table and in hhea, while descent_ is kept
    // positive; usWinDescent is positive already.
    face->descent_ = -os2->sTypoDescender;
  } else if (os2 && os2->version != 0xFFFF && (os2->usWinAscent + os2->usWinDescent) > 0) {
    face->ascent_ = os2->usWinAscent;
    face->descent_ = os2->usWinDescent;
    // The external leading Windows reports (what the hhea line exceeds the win box by) is part
    // of a word processor's single line; it goes above the text.
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA));
    if (hhea) {
      int line = hhea->Ascender - hhea->Descender + hhea->Line_Gap;
      // With hhea 1900, -500 and a gap of 100 the line is 2500; a win box of 1800 + 500 leaves
      // 200, and the ascent becomes 2000. A win box taller than the hhea line is left as it is.
      int external = line - (face->ascent_ + face->descent_);
      if (external > 0) face->ascent_ += external;
    }
  } else {
    face->ascent_ = ft->ascender;
    face->descent_ = -ft->descender;
  }
  face->synthetic_bold_ = synthetic_bold;
  face->synthetic_italic_ = synthetic_italic;
  // HarfBuzz's own font functions at the em size: unhinted advances in font units.
  hb_face_t* hface = hb_face_create(blob, static_cast<unsigned>(ft->face_index & 0xFFFF));
  // hb_face_create holds its own reference to the blob, as the font does to the face, so the local
  // ones are dropped at once.
  hb_blob_destroy(blob);
  hb_font_t* hb = hb_font_create(hface);
  hb_face_destroy(hface);
  hb_font_set_scale(hb, face->upem_, face->upem_);
  face->hb_font_ = hb;
  Face* ref = face.get();
  faces_.push_back(std::move(face));
  by_file_.emplace(key, ref);
  return *ref;
}

void LoadFontConfiguration() {
  // Once: a second caller while the first loads waits for it instead of loading its own copy.
  static std::once_flag once;
  std::call_once(once, [] { FcInit(); });
}

}  // namespace engine::layout
