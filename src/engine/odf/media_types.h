#pragma once
// The media types of the pictures a package holds, by the extension of their file names.

#include <string>
#include <string_view>

namespace engine::odf {

// The media type of a picture file `name` ("Pictures/a.PNG": "image/png"); for an extension it
// does not know, "application/octet-stream".
std::string MediaTypeOf(std::string_view name);
// The extension for a picture of `media_type` (".png"); for a type it does not know, ".bin".
const char* ExtensionOf(std::string_view media_type);

}  // namespace engine::odf
