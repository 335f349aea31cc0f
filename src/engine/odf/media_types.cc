#include "engine/odf/media_types.h"

#include <cctype>

namespace engine::odf {
namespace {

struct Type {
  const char* extension;  // the one written first, then others read
  const char* media_type;
};

const Type kTypes[] = {{".png", "image/png"},     {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"}, {".gif", "image/gif"},
                       {".svg", "image/svg+xml"}, {".bmp", "image/bmp"},  {".tif", "image/tiff"},  {".tiff", "image/tiff"},
                       {".wmf", "image/x-wmf"},   {".emf", "image/x-emf"}};

}  // namespace

std::string MediaTypeOf(std::string_view name) {
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string ext(name.substr(dot));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const Type& t : kTypes)
    if (ext == t.extension) return t.media_type;
  return "application/octet-stream";
}

const char* ExtensionOf(std::string_view media_type) {
  for (const Type& t : kTypes)
    if (media_type == t.media_type) return t.extension;
  return ".bin";
}

}  // namespace engine::odf
