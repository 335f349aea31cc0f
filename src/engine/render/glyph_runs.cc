#include "engine/render/glyph_runs.h"

#include <algorithm>

#include "engine/model/text.h"
#include "engine/render/rules.h"

namespace engine::render {

using layout::GlyphRun;
using model::AppendUtf8;
using model::Pos;

namespace {

// Symbol fonts address their glyphs at U+F020..U+F0FF; the bullets that lists use are given
// back as the characters they look like.
char32_t SymbolChar(char32_t c) {
  switch (c) {
    case 0xF0B7: return 0x2022;  // Symbol bullet
    case 0xF0A7: return 0x25AA;  // Wingdings small square
    case 0xF06E: return 0x25A0;  // Wingdings black square
    case 0xF0D8: return 0x27A2;  // Wingdings arrowhead
    case 0xF076: return 0x2756;  // Wingdings diamond of four
    case 0xF0FC: return 0x2713;  // Wingdings check mark
    case 0xF0FE: return 0x2611;  // Wingdings checked box
    case 0xF06F: return 0x25A1;  // Wingdings white square
    case 0xF0E8: return 0x2794;  // Wingdings arrow
    default: return c;
  }
}

// The glyph to draw for `g`: its own, or for a symbol font's bullet that the face found in its
// place lacks, its look-alike if the face has that.
unsigned long GlyphId(const GlyphRun& run, const layout::Glyph& g, const LoadedFont& font) {
  unsigned long id = g.id;
  if (id != 0) return id;
  Pos off = run.kind == layout::RunKind::ListLabel ? 0 : g.source - run.source.start;
  if (off < 0 || off >= static_cast<Pos>(run.text.size())) return id;
  char32_t c = run.text[static_cast<std::size_t>(off)];
  char32_t alike = SymbolChar(c);
  if (alike != c) id = FT_Get_Char_Index(font.ft, alike);
  // Symbol faces whose character map lacks it still name their bullet.
  if (id == 0 && alike == 0x2022 && FT_HAS_GLYPH_NAMES(font.ft))
    id = FT_Get_Name_Index(font.ft, const_cast<FT_String*>("bullet"));
  return id;
}

// One cluster per source position of the text run's glyphs (`ordered` by source), each with
// the characters up to the next one. False when the run's first cluster draws no character.
bool PerGlyphClusters(const GlyphRun& run, const std::vector<layout::Glyph>& ordered, std::string& utf8,
                      std::vector<cairo_text_cluster_t>& clusters) {
  const std::u16string& text = run.text;
  Pos base = run.source.start;
  std::size_t i = 0;
  while (i < ordered.size()) {
    std::size_t j = i + 1;
    while (j < ordered.size() && ordered[j].source == ordered[i].source) ++j;
    Pos from = (i == 0) ? 0 : ordered[i].source - base;
    Pos to = (j < ordered.size()) ? ordered[j].source - base : static_cast<Pos>(text.size());
    from = std::clamp<Pos>(from, 0, static_cast<Pos>(text.size()));
    to = std::clamp<Pos>(to, from, static_cast<Pos>(text.size()));
    std::string piece = PdfText(std::u16string_view(text).substr(from, to - from));
    if (piece.empty() && !clusters.empty()) {
      clusters.back().num_glyphs += static_cast<int>(j - i);
    } else {
      clusters.push_back({static_cast<int>(piece.size()), static_cast<int>(j - i)});
      utf8 += piece;
    }
    i = j;
  }
  return !clusters.empty() && clusters.front().num_bytes != 0;
}

}  // namespace

std::string PdfText(std::u16string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    char32_t c = model::NextCodePoint(s, i);
    if (c == model::kNonBreakingHyphen) c = 0x2011;
    else if (c == model::kSoftHyphen) c = 0x00AD;
    else if (c < 0x20 || (c >= 0x7F && c < 0xA0)) c = ' ';
    else if (c >= 0xF000 && c <= 0xF0FF) c = SymbolChar(c);
    AppendUtf8(out, c);
  }
  return out;
}

void GlyphBatch::Flush() {
  if (glyphs_.empty()) return;
  cairo_set_font_face(cr_, font_->face);
  cairo_set_font_size(cr_, size_);
  SetRgb(cr_, rgb_);
  cairo_show_text_glyphs(cr_, utf8_.data(), static_cast<int>(utf8_.size()), glyphs_.data(),
                         static_cast<int>(glyphs_.size()), clusters_.data(), static_cast<int>(clusters_.size()),
                         static_cast<cairo_text_cluster_flags_t>(0));
  glyphs_.clear();
  utf8_.clear();
  clusters_.clear();
}

void GlyphBatch::Show(const GlyphRun& run, const LoadedFont& font, double size, std::uint32_t rgb) {
  if (font_ != &font || size_ != size || rgb_ != rgb || baseline_ != run.baseline) {
    Flush();
    font_ = &font;
    size_ = size;
    rgb_ = rgb;
    baseline_ = run.baseline;
  }
  std::size_t first_glyph = glyphs_.size();
  // The glyphs go to the PDF in the order of the characters they draw (each keeps its own
  // position), so that right-to-left words read back in their logical order.
  std::vector<layout::Glyph> ordered = run.glyphs;
  if (run.kind == layout::RunKind::Text)
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const layout::Glyph& a, const layout::Glyph& b) { return a.source < b.source; });
  for (const layout::Glyph& g : ordered) glyphs_.push_back({GlyphId(run, g, font), g.x, run.baseline});
  const int glyph_count = static_cast<int>(glyphs_.size() - first_glyph);
  std::string utf8;
  std::vector<cairo_text_cluster_t> clusters;
  bool per_glyph = run.kind == layout::RunKind::Text && !run.text.empty() &&
                   PerGlyphClusters(run, ordered, utf8, clusters);
  if (!per_glyph) {
    utf8 = PdfText(run.text);
    clusters.clear();
    // A run without text still needs its glyphs in a cluster (of no characters).
    clusters.push_back({static_cast<int>(utf8.size()), glyph_count});
  }
  utf8_ += utf8;
  clusters_.insert(clusters_.end(), clusters.begin(), clusters.end());
}

void ShowChar(cairo_t* cr, const LoadedFont& font, double size, char32_t c, double x, double baseline,
              std::uint32_t rgb) {
  cairo_set_font_face(cr, font.face);
  cairo_set_font_size(cr, size);
  unsigned index = FT_Get_Char_Index(font.ft, c);
  cairo_glyph_t g{index, x, baseline};
  std::string utf8;
  AppendUtf8(utf8, c);
  cairo_text_cluster_t cluster{static_cast<int>(utf8.size()), 1};
  SetRgb(cr, rgb);
  cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), &g, 1, &cluster, 1,
                         static_cast<cairo_text_cluster_flags_t>(0));
}

}  // namespace engine::render
