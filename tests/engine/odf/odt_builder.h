#pragma once
// Small OpenDocument files for reader tests: flat XML (.fodt) around body and style markup, and
// packages built from named parts.

#include <zip.h>

#include <string>
#include <utility>
#include <vector>

namespace odf_test {

inline constexpr const char* kNamespaces =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " xmlns:xlink=\"http://www.w3.org/1999/xlink\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
    " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\"";

// A flat document: `styles` go into office:styles, `automatic` into office:automatic-styles,
// `masters` into office:master-styles, `body` into office:text.
inline std::string Flat(const std::string& body, const std::string& automatic = "", const std::string& styles = "",
                        const std::string& masters = "") {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document") + kNamespaces +
         " office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:styles>" + styles +
         "</office:styles><office:automatic-styles>" + automatic + "</office:automatic-styles><office:master-styles>" +
         masters + "</office:master-styles><office:body><office:text>" + body +
         "</office:text></office:body></office:document>";
}

inline std::string ContentXml(const std::string& body) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content") + kNamespaces +
         "><office:body><office:text>" + body + "</office:text></office:body></office:document-content>";
}

// A zip of `parts` in order, each stored.
inline std::string Zip(const std::vector<std::pair<std::string, std::string>>& parts) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  zip_source_keep(src);
  zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  for (const auto& [name, bytes] : parts) {
    zip_int64_t i = zip_file_add(z, name.c_str(), zip_source_buffer(z, bytes.data(), bytes.size(), 0), 0);
    zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
  }
  zip_close(z);
  std::string out;
  if (zip_source_open(src) == 0) {
    char buf[65536];
    zip_int64_t n;
    while ((n = zip_source_read(src, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    zip_source_close(src);
  }
  zip_source_free(src);
  return out;
}

inline std::string Package(const std::string& body) {
  return Zip({{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", ContentXml(body)}});
}

}  // namespace odf_test
