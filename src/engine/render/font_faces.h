#pragma once
// Private to render: the cairo font faces the PDF draws with, made from font files or from the
// bytes of fonts a document embeds. Cairo embeds and subsets each face it draws with.

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace engine::render {

// Line positions of a face, in em units above the baseline; defaults for faces that lack them.
struct FontMetrics {
  double underline_pos = -0.1, underline_thickness = 0.05;
  double strike_pos = 0.25, strike_thickness = 0.05;
};

struct LoadedFont {
  cairo_font_face_t* face = nullptr;
  FT_Face ft = nullptr;  // owned by `face` (freed with it)
  FontMetrics metrics;
  bool is_bold = false, is_italic = false;
};

// The faces of one drawing, loaded once each.
class FontFaces {
 public:
  FontFaces() = default;
  FontFaces(const FontFaces&) = delete;
  FontFaces& operator=(const FontFaces&) = delete;
  ~FontFaces();

  // The face of a file (or of the bytes of a font the document embeds, when `data` is set) with
  // cairo's synthesis switched on for what the font lacks. Null when it cannot be loaded.
  const LoadedFont* Get(const std::string& file, const std::shared_ptr<const std::string>& data, int index, bool bold,
                        bool italic);

 private:
  const LoadedFont* Load(const std::string& file, const std::shared_ptr<const std::string>& data, int index,
                         bool synth_bold, bool synth_italic);

  std::map<std::tuple<std::string, const std::string*, int, bool, bool>, LoadedFont> fonts_;
};

}  // namespace engine::render
