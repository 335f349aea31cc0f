#pragma once
// Private to render: the glyphs of laid-out runs as PDF text, with the characters they draw
// attached, so that text extraction and search in the PDF give the document's text back.

#include <cairo.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/layout/laid_out.h"
#include "engine/render/font_faces.h"

namespace engine::render {

// The characters as a reader of the PDF should get them back: the story's control characters
// become what they stand for, or a space; symbol-font bullets their look-alikes.
std::string PdfText(std::u16string_view s);

// Glyphs of one font, size, colour and baseline go to the PDF in one text operation: runs are
// single words and spaces, and one operation each would multiply the drawing time.
class GlyphBatch {
 public:
  explicit GlyphBatch(cairo_t* cr) : cr_(cr) {}

  // Adds the glyphs of `run` in `font`; a run in another font, size, colour or baseline sends
  // what was gathered first.
  void Show(const layout::GlyphRun& run, const LoadedFont& font, double size, std::uint32_t rgb);
  // Sends what was gathered. Call before drawing anything else, so that the order holds.
  void Flush();

 private:
  cairo_t* cr_;
  const LoadedFont* font_ = nullptr;
  double size_ = 0, baseline_ = 0;
  std::uint32_t rgb_ = 0;
  std::vector<cairo_glyph_t> glyphs_;
  std::string utf8_;
  std::vector<cairo_text_cluster_t> clusters_;
};

// Draws the one character `c` at (x, baseline) in `font` at `size`, at once.
void ShowChar(cairo_t* cr, const LoadedFont& font, double size, char32_t c, double x, double baseline,
              std::uint32_t rgb);

}  // namespace engine::render
