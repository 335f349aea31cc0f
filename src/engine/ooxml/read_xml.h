#pragma once
// Parsing one XML part safely: UTF-8 checked, no DTD (so no entities of any kind), bounded
// nesting, and element and attribute names rewritten to the prefixes this reader matches on
// ("w:", "r:", "mc:", "wp:", "a:", ...) whatever prefixes the producer chose, so that
// transitional and strict documents read alike.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "engine/ooxml/docx_reader.h"

namespace engine::ooxml {

struct XmlPart {
  std::string name;
  std::string buffer;  // the text pugixml parsed in place
  pugi::xml_document doc;
  bool strict = false;  // the part used the strict namespaces
  // Characters XML does not allow (control characters, lone surrogates, U+FFFE and U+FFFF),
  // raw or as character references, dropped before parsing: what is read is never what makes
  // a written part invalid.
  std::size_t dropped_characters = 0;
  // Prefixed namespaces declared on the root: prefix as the reader uses it -> URI.
  std::vector<std::pair<std::string, std::string>> root_namespaces;
};

// Throws InputError naming `part` with line and column for malformed XML.
std::unique_ptr<XmlPart> ParseXml(std::string bytes, const std::string& part, const ReadLimits& limits);

// Name without its prefix.
const char* LocalName(const char* name);

}  // namespace engine::ooxml
