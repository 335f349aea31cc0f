/*
 * Paints an object's picture into the box its run takes on the page. The image part is chosen
 * first, its bytes become a cairo surface, and that surface is scaled to the box. Whether the
 * bytes are PNG or JPEG is told from their first bytes, not from the part's content type. The
 * decoder hands over a new surface that the drawing function must destroy; a null one leads to the
 * grey frame instead.
 */
#include "engine/render/pictures.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>


namespace engine::render {

namespace {

// Steps from segment to segment, starting after the two-byte start marker, until a frame header
// gives height and then width.
std::optional<std::pair<int, int>> JpegSize(const std::string& b) {
  std::size_t i = 2;
  if (b.size() < 4 || static_cast<unsigned char>(b[0]) != 0xFF || static_cast<unsigned char>(b[1]) != 0xD8)
    return std::nullopt;
  // The bound keeps the furthest read, b[i + 8], inside the data.
  while (i + 9 < b.size()) {
    if (static_cast<unsigned char>(b[i]) != 0xFF) return std::nullopt;
    unsigned char marker = static_cast<unsigned char>(b[i + 1]);
    // These markers stand alone without a length field, so only their two bytes are skipped.
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      i += 2;
      continue;
    }
    std::size_t len = (static_cast<unsigned char>(b[i + 2]) << 8) | static_cast<unsigned char>(b[i + 3]);
    // C4, C8 and CC lie inside the frame header range but do not start a frame.
    bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof) {
      int h = (static_cast<unsigned char>(b[i + 5]) << 8) | static_cast<unsigned char>(b[i + 6]);
      int w = (static_cast<unsigned char>(b[i + 7]) << 8) | static_cast<unsigned char>(b[i + 8]);
      if (w <= 0 || h <= 0) return std::nullopt;
      return std::make_pair(w, h);
    }
    // The length counts its own two bytes but not the marker: a length of 16 moves i by 18.
    i += 2 + len;
  }
  return std::nullopt;
}

struct PngReader {
  const std::string* bytes;
  std::size_t at = 0;
};

// Cairo wants exactly `length` bytes or an error, so a short rest of the data fails the read.
cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
  auto* r = static_cast<PngReader*>(closure);
  if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, r->bytes->data() + r->at, length);
  r->at += length;
  return CAIRO_STATUS_SUCCESS;
}

// The image part an object draws: the one its picture relationship names, else its first
// image part; null when it has none.
const model::PartData* PicturePart(const model::ObjectData& obj) {
  if (auto it = obj.parts.find(obj.picture); it != obj.parts.end()) return &it->second;
  for (const auto& [id, p] : obj.parts)
    if (p.content_type.rfind("image/", 0) == 0) return &p;
  return nullptr;
}

// The picture of an object as a cairo surface (null when it is not a PNG or JPEG image).
cairo_surface_t* DecodePicture(const model::ObjectData& obj) {
  const model::PartData* part = PicturePart(obj);
  if (!part) return nullptr;
  const std::string& b = part->bytes;
  if (b.size() > 8 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
    PngReader reader{&b};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadPng, &reader);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      return nullptr;
    }
    return s;
  }
  if (auto size = JpegSize(b)) {
    // The PDF gets the JPEG data itself; the image surface only gives its size.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size->first, size->second);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      return nullptr;
    }
    // The surface outlives this call's view of the part, so it gets its own copy, which cairo
    // releases through std::free.
    auto* copy = static_cast<unsigned char*>(std::malloc(b.size()));
    std::memcpy(copy, b.data(), b.size());
    cairo_surface_set_mime_data(s, CAIRO_MIME_TYPE_JPEG, copy, b.size(), std::free, copy);
    return s;
  }
  return nullptr;
}

}  // namespace

void DrawPicture(cairo_t* cr, const layout::GlyphRun& run, const model::ObjectData& obj) {
  // 635 EMU make one twip: 914400 EMU, an inch, become 1440. A run width above zero then replaces
  // the object's width, while the height stays the object's.
  double w = obj.width_emu / 635.0, h = obj.height_emu / 635.0;
  if (run.width > 0) w = run.width;
  if (w <= 0 || h <= 0) return;
  double x = run.x, y = run.baseline - h;
  cairo_surface_t* img = DecodePicture(obj);
  if (!img) {
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
    cairo_set_line_width(cr, 10);
    cairo_rectangle(cr, x, y, w, h);
    cairo_stroke(cr);
    cairo_restore(cr);
    return;
  }
  int iw = cairo_image_surface_get_width(img), ih = cairo_image_surface_get_height(img);
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  // Translating first keeps x and y in page units. An image 300 pixels wide in a box of 1500 is
  // then scaled by 5.
  cairo_scale(cr, w / iw, h / ih);
  cairo_set_source_surface(cr, img, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(img);
}

}  // namespace engine::render
