#pragma once
// Fonts as the document names them: a font the document embeds answers for its family; for
// other names fontconfig finds the file (Calibri is matched by its metric-compatible substitute
// where the system has one). FreeType loads it, HarfBuzz shapes. Shaping results are cached per
// face and text in font units, so one shaped word serves every size; text that needs no shaping
// is measured from a width table (width_table.h). FontCache's Get and SetDocumentFonts, and a
// Face's Shape, ShapeOnce and Advance, may be called from several threads at once.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/model/fonts.h"

namespace engine::layout {

class WidthTable;

struct ShapedGlyph {
  std::uint32_t id = 0;
  std::int32_t advance = 0;  // font units
  std::int32_t cluster = 0;  // UTF-16 offset in the shaped text
};

struct Shaped {
  std::int64_t advance = 0;  // font units, the whole text
  std::vector<ShapedGlyph> glyphs;
};

class Face {
 public:
  ~Face();
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  const std::string& file() const { return file_; }  // "" for a font the document embeds
  // The font file's bytes for a font the document embeds (null for a file).
  const std::shared_ptr<const std::string>& data() const { return data_; }
  int index() const { return index_; }
  const std::string& family() const { return family_; }  // the family of the file found
  int units_per_em() const { return upem_; }
  // Vertical metrics in font units, as word processors use them: the Windows ascent and descent
  // of the OS/2 table (the hhea values when there is none), the ascent including the external
  // leading by which the hhea line (ascender, descender and line gap) exceeds them.
  int ascent() const { return ascent_; }
  int descent() const { return descent_; }  // positive, below the baseline
  bool synthetic_bold() const { return synthetic_bold_; }
  bool synthetic_italic() const { return synthetic_italic_; }
  bool HasGlyph(char32_t c) const;

  // The text shaped in its own direction (cached); glyphs in visual order. Without ligatures;
  // pair-kerned (the font's kern feature) only when `kern` asks for it.
  const Shaped& Shape(std::u16string_view text, bool kern = false);
  // The same without keeping it: for text that is unlikely to come again (the rest of a word
  // cut at a line's end), which the cache would hold for nothing.
  Shaped ShapeOnce(std::u16string_view text, bool kern = false);
  // Shape(text, kern).advance, from the face's width table where the text needs no shaping.
  std::int64_t Advance(std::u16string_view text, bool kern = false);
  // Advance answers for `text` from the width table, without shaping.
  bool InWidthTable(std::u16string_view text, bool kern = false);
  // The unkerned advance of each character of the width table's blocks, as the table answers for
  // it (WidthTable::PlainAdvances); null when the face has no table.
  const std::int32_t* PlainAdvances();
  // Scale factor from font units to twips at `size_half_points`.
  double Scale(int size_half_points) const { return size_half_points * 10.0 / upem_; }

 private:
  friend class FontCache;
  Face() = default;
  const WidthTable* Widths();
  std::string file_, family_;
  std::shared_ptr<const std::string> data_;  // outlives ft_face_ and hb_font_, which read it
  int index_ = 0;
  int upem_ = 1000, ascent_ = 800, descent_ = 200;
  bool synthetic_bold_ = false, synthetic_italic_ = false;
  void* ft_face_ = nullptr;  // FT_Face
  void* hb_font_ = nullptr;  // hb_font_t*
  std::once_flag widths_once_;
  std::atomic<bool> widths_built_{false};  // set once widths_ is final: read without the once_flag
  std::unique_ptr<WidthTable> widths_;
  // Looked up by view, so that a word found in the cache costs no copy of its text.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view s) const { return std::hash<std::u16string_view>{}(s); }
  };
  mutable std::mutex ft_mutex_;  // FreeType's face is read by one thread at a time
  // HasGlyph's answers below kGlyphKnown: 0 not asked yet, 1 no, 2 yes.
  static constexpr char32_t kGlyphKnown = 0x3000;
  mutable std::unique_ptr<std::atomic<std::uint8_t>[]> has_glyph_{new std::atomic<std::uint8_t>[kGlyphKnown]()};
  std::shared_mutex cache_mutex_;
  std::unordered_map<std::u16string, Shaped, TextHash, std::equal_to<>> cache_[2];  // [kern]
};

class FontCache {
 public:
  FontCache();
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  // The face for `family` in the style asked: the document's own font of that family (its
  // nearest style, the rest synthesized), else the one fontconfig gives; an empty family asks
  // for the default body font (Calibri). Never null: fontconfig always matches something; when
  // no font file can be loaded at all, throws std::runtime_error naming the family.
  Face& Get(std::string_view family, bool bold, bool italic);

  // The fonts the document embeds; family names match without regard to case. Replacing them
  // by different ones forgets what Get found so far (faces handed out stay valid). A font
  // FreeType cannot load is passed over for fontconfig's match.
  void SetDocumentFonts(const std::vector<model::EmbeddedFont>& fonts);

  // The file fontconfig matches for a family name, without loading it ("" when none).
  static std::string MatchFile(std::string_view family, bool bold = false, bool italic = false);

 private:
  Face* Embedded(std::string_view family, bool bold, bool italic);
  // A face of a loaded FT_Face and its bytes as an hb_blob_t (taken over), kept under `key`.
  Face& Open(void* ft_face, void* hb_blob, const std::string& key, bool synthetic_bold, bool synthetic_italic);

  std::mutex mutex_;  // over what follows: pagination and paragraphs measured meanwhile ask for faces
  void* ft_library_ = nullptr;
  std::vector<model::EmbeddedFont> document_fonts_;
  std::unordered_map<std::string, Face*> by_request_;
  std::unordered_map<std::string, Face*> by_file_;
  std::vector<std::unique_ptr<Face>> faces_;
};

// Loads the system's font configuration, as the first FontCache does (a few milliseconds), for
// a caller that has to wait on something else meanwhile. Safe from any thread, any number of
// times; a call while another loads waits for it.
void LoadFontConfiguration();

}  // namespace engine::layout
