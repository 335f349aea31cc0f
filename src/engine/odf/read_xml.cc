/*
 * Turns the bytes of a package part into a parsed XML tree and reads the small values found in its
 * attributes. ParseOdfXml checks the encoding, drops characters XML forbids, parses in place and
 * then examines the tree, throwing an InputError that names the part when a step fails. The order
 * matters, because the tree points into the buffer the result owns, which must not change once
 * parsed. The value readers work on plain text and do not throw: they return nullopt for input
 * they do not accept, leaving the fallback to the caller.
 */
#include "engine/odf/read_xml.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/model/text.h"
#include "engine/ooxml/package.h"
#include "engine/ooxml/xml_chars.h"

namespace engine::odf {
namespace {

[[noreturn]] void ThrowAt(const std::string& part, std::string_view text, std::size_t offset, const std::string& what) {
  std::size_t line = 1, col = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  throw ooxml::InputError(part, what + " at line " + std::to_string(line) + ", column " + std::to_string(col));
}

}  // namespace

std::unique_ptr<OdfXml> ParseOdfXml(std::string bytes, const std::string& part, const ooxml::ReadLimits& limits) {
  auto out = std::make_unique<OdfXml>();
  out->name = part;
  // The bytes move into the result before parsing because pugixml's in-place tree keeps pointers
  // into them: buffer and doc have to live, and stay unmodified, together.
  out->buffer = std::move(bytes);
  if (std::size_t bad = model::InvalidUtf8(out->buffer); bad != std::string_view::npos)
    ThrowAt(part, out->buffer, bad, "invalid UTF-8");
  // What XML does not allow would not survive writing the document again.
  out->dropped_characters = ooxml::DropNonXmlChars(out->buffer);
  // (In-place parsing rewrites the text it has read, but keeps its line breaks, so a fault's
  // line and column still count right.) Every character of a paragraph counts, the whitespace between spans too. The DOCTYPE is
  // parsed only to be refused: entities are never expanded.
  const unsigned options = pugi::parse_default | pugi::parse_doctype | pugi::parse_ws_pcdata;
  pugi::xml_parse_result r =
      out->doc.load_buffer_inplace(out->buffer.data(), out->buffer.size(), options, pugi::encoding_utf8);
  if (!r)
    ThrowAt(part, out->buffer, static_cast<std::size_t>(r.offset),
            std::string("malformed XML (") + r.description() + ")");
  for (pugi::xml_node n = out->doc.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_doctype) throw ooxml::InputError(part, "document type declaration (DTD) refused");
  if (!out->doc.document_element()) throw ooxml::InputError(part, "malformed XML (no root element)");
  // The nesting bound, walked without recursion.
  pugi::xml_node n = out->doc.document_element();
  int depth = 1;
  while (n) {
    if (depth > limits.max_depth)
      throw ooxml::InputError(part, "elements nested deeper than " + std::to_string(limits.max_depth) + " levels");
    if (pugi::xml_node c = n.first_child(); c && c.type() == pugi::node_element) {
      n = c;
      ++depth;
      continue;
    }
    // Climbs until an element has a following element sibling, skipping text and comments between.
    // Stepping up from the root brings depth to 0, which ends the walk.
    while (n && depth > 0) {
      pugi::xml_node s = n.next_sibling();
      while (s && s.type() != pugi::node_element) s = s.next_sibling();
      if (s) {
        n = s;
        break;
      }
      n = n.parent();
      --depth;
    }
    if (depth == 0) break;
  }
  return out;
}

// Leading spaces are skipped, but whatever follows the number must be exactly a unit, so a
// trailing space gives nullopt. A number without a unit counts only when it is 0. For example,
// 2.54cm gives 1440 and 12pt gives 240.
std::optional<model::Twips> LengthTwips(std::string_view text) {
  double v = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  while (b < e && *b == ' ') ++b;
  auto [p, ec] = std::from_chars(b, e, v);
  // from_chars also accepts inf and nan, which are no lengths.
  if (ec != std::errc() || !std::isfinite(v)) return std::nullopt;
  std::string_view unit(p, static_cast<std::size_t>(e - p));
  double twips = 0;
  if (unit == "cm") twips = v * 1440.0 / 2.54;
  else if (unit == "mm") twips = v * 144.0 / 2.54;
  else if (unit == "in" || unit == "inch") twips = v * 1440.0;
  else if (unit == "pt") twips = v * 20.0;
  else if (unit == "pc") twips = v * 240.0;
  else if (unit == "px") twips = v * 15.0;
  else if (unit.empty() && v == 0) twips = 0;
  else return std::nullopt;
  // Checked before rounding, so that lround and the cast only see values of bounded size.
  if (twips > 1e9 || twips < -1e9) return std::nullopt;
  return static_cast<model::Twips>(std::lround(twips));
}

std::optional<std::uint32_t> HexColor(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  std::uint32_t v = 0;
  auto [p, ec] = std::from_chars(text.data() + 1, text.data() + 7, v, 16);
  // from_chars stops quietly at the first character that is no hex digit; comparing the end
  // pointer refuses a value such as #12G456 instead of returning 0x12.
  if (ec != std::errc() || p != text.data() + 7) return std::nullopt;
  return v;
}

// The number has to reach right up to the percent sign, so "12 %" and a lone "%" give nullopt. No
// range is applied: -5% gives -5 and 250% gives 250, and limits are up to the caller.
std::optional<double> Percent(std::string_view text) {
  if (text.empty() || text.back() != '%') return std::nullopt;
  double v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size() - 1, v);
  if (ec != std::errc() || p != text.data() + text.size() - 1 || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Lets a caller tell a missing attribute from an empty one. The text belongs to the document and
// is valid only as long as that lives.
const char* Attr(const pugi::xml_node& n, const char* name) {
  pugi::xml_attribute a = n.attribute(name);
  return a ? a.value() : nullptr;
}

}  // namespace engine::odf
