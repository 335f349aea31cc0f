#pragma once
// Small OpenDocument files for reader tests: flat XML (.fodt) around body and style markup, and
// packages built from named parts.

#include <map>
#include <string>

#include "engine/ooxml/docx_builder.h"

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

// A stored zip of `parts` (in the order of their names: the reader finds the mimetype by name).
inline std::string Zip(const std::map<std::string, std::string>& parts) { return test_docx::Zip(parts, /*stored=*/true); }

inline std::string Package(const std::string& body) {
  return Zip({{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", ContentXml(body)}});
}

}  // namespace odf_test
