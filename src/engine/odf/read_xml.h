#pragma once
// The XML level of the OpenDocument reader: parsing a part safely (UTF-8 checked, no DTD,
// bounded nesting, whitespace kept: ODF text collapses it by rules of its own), lengths and
// the small attribute readers the style and text readers share.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "engine/model/props.h"
#include "engine/ooxml/docx_reader.h"

namespace engine::odf {

struct OdfXml {
  std::string name;
  std::string buffer;  // the text pugixml parsed in place
  pugi::xml_document doc;
  // Characters XML does not allow (control characters, lone surrogates, raw or as character
  // references) removed before parsing.
  std::size_t dropped_characters = 0;
};

// Throws ooxml::InputError naming `part`, with line and column for malformed XML.
std::unique_ptr<OdfXml> ParseOdfXml(std::string bytes, const std::string& part, const ooxml::ReadLimits& limits);

// A length ("2.5cm", "12pt", "0.5in", "3mm", "1pc", "10px") in twips; nullopt when it is not one.
std::optional<model::Twips> LengthTwips(std::string_view text);
// "#RRGGBB" as 0xRRGGBB; nullopt otherwise.
std::optional<std::uint32_t> HexColor(std::string_view text);
// "12%" as 12; nullopt otherwise.
std::optional<double> Percent(std::string_view text);

// The attribute's value, or nullptr when absent.
const char* Attr(const pugi::xml_node& n, const char* name);

}  // namespace engine::odf
