#include "engine/render/font_faces.h"

#include <cairo-ft.h>
#include FT_TRUETYPE_TABLES_H

#include <mutex>

namespace engine::render {

namespace {

FT_Library Library() {
  // One library for the process: cairo may keep faces (and so the library) alive in its caches
  // after a document is done.
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

std::mutex& LibraryMutex() {
  static std::mutex m;
  return m;
}

const cairo_user_data_key_t kFtFaceKey{};

// What a cairo face keeps alive: the FreeType face, and the bytes it was loaded from. Cairo may
// hold the face in its caches after the document is done.
struct Owned {
  FT_Face ft;
  std::shared_ptr<const std::string> data;
};

FT_Face OpenFace(const std::string& file, const std::shared_ptr<const std::string>& data, int index) {
  std::lock_guard lock(LibraryMutex());
  FT_Face ft = nullptr;
  int failed = 1;
  if (Library() != nullptr && data)
    failed = FT_New_Memory_Face(Library(), reinterpret_cast<const FT_Byte*>(data->data()),
                                static_cast<FT_Long>(data->size()), index, &ft);
  else if (Library() != nullptr && !file.empty())
    failed = FT_New_Face(Library(), file.c_str(), index, &ft);
  return failed != 0 ? nullptr : ft;
}

FontMetrics MetricsOf(FT_Face ft) {
  FontMetrics m;
  double upem = ft->units_per_EM > 0 ? ft->units_per_EM : 1000;
  if (ft->underline_thickness > 0) {
    m.underline_pos = ft->underline_position / upem;
    m.underline_thickness = ft->underline_thickness / upem;
  }
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2)); os2 && os2->yStrikeoutSize > 0) {
    m.strike_pos = os2->yStrikeoutPosition / upem;
    m.strike_thickness = os2->yStrikeoutSize / upem;
  }
  return m;
}

// A cairo face over `ft` that frees it (and the bytes behind it) when cairo lets it go.
cairo_font_face_t* CairoFace(FT_Face ft, const std::shared_ptr<const std::string>& data, bool synth_bold,
                             bool synth_italic) {
  cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ft, FT_LOAD_NO_HINTING);
  cairo_font_face_set_user_data(face, &kFtFaceKey, new Owned{ft, data}, [](void* p) {
    auto* owned = static_cast<Owned*>(p);
    {
      std::lock_guard lock(LibraryMutex());
      FT_Done_Face(owned->ft);
    }
    delete owned;
  });
  unsigned synth = 0;
  if (synth_bold) synth |= CAIRO_FT_SYNTHESIZE_BOLD;
  if (synth_italic) synth |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
  if (synth) cairo_ft_font_face_set_synthesize(face, synth);
  return face;
}

}  // namespace

FontFaces::~FontFaces() {
  for (auto& [key, f] : fonts_)
    if (f.face) cairo_font_face_destroy(f.face);
}

const LoadedFont* FontFaces::Get(const std::string& file, const std::shared_ptr<const std::string>& data, int index,
                             bool bold, bool italic) {
  auto base = Load(file, data, index, false, false);
  if (!base) return nullptr;
  bool synth_bold = bold && !base->is_bold;
  bool synth_italic = italic && !base->is_italic;
  if (!synth_bold && !synth_italic) return base;
  auto synth = Load(file, data, index, synth_bold, synth_italic);
  return synth ? synth : base;
}

const LoadedFont* FontFaces::Load(const std::string& file, const std::shared_ptr<const std::string>& data, int index,
                              bool synth_bold, bool synth_italic) {
  auto key = std::make_tuple(file, data.get(), index, synth_bold, synth_italic);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second.face ? &it->second : nullptr;
  LoadedFont f;
  if (FT_Face ft = OpenFace(file, data, index)) {
    f.ft = ft;
    f.is_bold = (ft->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    f.is_italic = (ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    f.metrics = MetricsOf(ft);
    f.face = CairoFace(ft, data, synth_bold, synth_italic);
  }
  auto [pos, _] = fonts_.emplace(key, f);
  return pos->second.face ? &pos->second : nullptr;
}

}  // namespace engine::render
