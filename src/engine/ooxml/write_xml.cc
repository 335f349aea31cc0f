/*
 * Builds the XML text that parts are written from: escapes UTF-16 and UTF-8 text into a UTF-8
 * string, formats integer attributes, and assembles a part from a root tag, its namespace
 * declarations and a finished body. Kept XML is parsed with pugixml, split into child elements and
 * printed back, while the prefixes it uses are gathered in a set. That set has to be complete
 * before the root tag is composed, since the tag declares the prefixes the body relies on.
 * Children of an element that must stand in a fixed order are collected in any order and sorted by
 * rank when written.
 */
#include "engine/ooxml/write_xml.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <sstream>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/model/text.h"
#include "engine/ooxml/xml_walk.h"

namespace engine::ooxml {
namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;

// Tests only the C0 controls and the two noncharacters U+FFFE and U+FFFF; other values pass,
// surrogates included, so a caller combines pairs before asking.
bool XmlChar(std::uint32_t cp) {
  if (cp < 0x20) return cp == 0x09 || cp == 0x0A || cp == 0x0D;
  return cp != 0xFFFE && cp != 0xFFFF;
}

// Printable ASCII other than the markup characters.
bool Plain(char16_t c) { return c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != '>' && c != '"'; }

// Copies the characters of `text` (`n` units) up to the first that is not Plain to `dst` as
// ASCII and returns their number. `dst` has room for `n` bytes, which it may all be written.
std::size_t CopyPlain(const char16_t* text, std::size_t n, char* dst) {
  // Counts the units accepted so far; the vector loop leaves it at a multiple of 8 and the scalar
  // loop finishes the tail of fewer than 8 units, or does all the work where SSE2 is absent.
  std::size_t k = 0;
#if defined(__SSE2__)
  // Eight units a step: a unit of 0x8000 or more compares as negative, below 0x20, as it should.
  const __m128i below = _mm_set1_epi16(0x20 - 1), above = _mm_set1_epi16(0x7F);
  const __m128i amp = _mm_set1_epi16('&'), lt = _mm_set1_epi16('<'), gt = _mm_set1_epi16('>'),
                quot = _mm_set1_epi16('"');
  for (; k + 8 <= n; k += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + k));
    const __m128i markup = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, amp), _mm_cmpeq_epi16(v, lt)),
                                        _mm_or_si128(_mm_cmpeq_epi16(v, gt), _mm_cmpeq_epi16(v, quot)));
    const __m128i printable = _mm_and_si128(_mm_cmpgt_epi16(v, below), _mm_cmplt_epi16(v, above));
    // The mask has two bits per 16-bit unit, both set where the unit is printable and not markup,
    // so 0xFFFF means all eight are plain.
    const int plain = _mm_movemask_epi8(_mm_andnot_si128(markup, printable));
    // Stores eight bytes before the mask is looked at. This stays inside `dst` because k + 8 <= n,
    // and bytes stored past the first unit that is not plain don't count, as the caller trims to
    // the returned number.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + k), _mm_packus_epi16(v, v));
    // The lowest clear bit, halved, is the index of the first unit to stop at. For "ab&" at the
    // start of a block, bits 0 to 3 are set and bit 4 is clear, so 4 / 2 = 2 units are added to k.
    if (plain != 0xFFFF) return k + static_cast<std::size_t>(__builtin_ctz(~static_cast<unsigned>(plain))) / 2;
  }
#endif
  for (; k < n && Plain(text[k]); ++k) dst[k] = static_cast<char>(text[k]);
  return k;
}

}  // namespace

// Alternates between block copies of plain stretches and single code points that need a decision.
// In the switch, `continue` means the character has been written, while `break` sends it on to the
// code below, which writes it as it is or replaces it.
void AppendEscaped(std::string& out, std::u16string_view text, bool attr) {
  for (std::size_t i = 0; i < text.size();) {
    // A stretch of printable ASCII other than the markup characters, the bulk of most text,
    // stands as itself: copied a block at a time into room made for it.
    while (Plain(text[i])) {
      // Room is made for at most 128 units at a time, so a short plain stretch in a long text
      // doesn't grow the string by the whole remainder. With 300 plain units left, the rounds take
      // 128, 128 and 44.
      const std::size_t room = std::min<std::size_t>(text.size() - i, 128);
      const std::size_t at = out.size();
      out.resize(at + room);
      const std::size_t plain = CopyPlain(text.data() + i, room, out.data() + at);
      // Cuts off the bytes that were reserved but not filled with plain text; without this,
      // leftovers of the block store would stay in the output.
      out.resize(at + plain);
      i += plain;
      // A full block may be followed by more plain text, so the loop goes round again; a shorter
      // one stopped at a character for the switch. The size test comes before the loop condition
      // reads text[i] again.
      if (plain < room || i == text.size()) break;
    }
    if (i == text.size()) break;
    // A unit outside the surrogates is its own code point, as most are.
    char32_t c = text[i];
    // A surrogate goes to NextCodePoint, which takes the index along with the text, so that a pair
    // is written as one code point and not as two halves.
    if (c < 0xD800 || c > 0xDFFF) ++i;
    else c = model::NextCodePoint(text, i);
    switch (c) {
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '"':
        if (attr) {
          out += "&quot;";
          continue;
        }
        // In element text a quote needs no escape and is written as itself below.
        break;
      case '\n':
      case '\r':
      case '\t':
        if (attr) {
          // Attribute values are normalised by readers; keep these characters as references.
          out += c == '\n' ? "&#10;" : c == '\r' ? "&#13;" : "&#9;";
          continue;
        }
        break;
      default: break;
    }
    if (c < 0x80 && XmlChar(c)) {
      out += static_cast<char>(c);
      continue;
    }
    // A character XML 1.0 forbids, such as U+0001, becomes U+FFFD, so the part stays parseable and
    // the place of the character remains visible.
    if (!XmlChar(c)) c = kReplacement;
    model::AppendUtf8(out, c);
  }
}

// Works byte by byte on text that is already UTF-8. Bytes from 0x80 up are copied unchanged, which
// keeps multi-byte sequences whole, and control bytes other than tab, line feed and carriage
// return become U+FFFD.
void AppendEscaped(std::string& out, std::string_view s, bool attr) {
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (attr)
          out += "&quot;";
        else
          out += ch;
        break;
      case '\n': out += attr ? "&#10;" : "\n"; break;
      case '\r': out += attr ? "&#13;" : "\r"; break;
      case '\t': out += attr ? "&#9;" : "\t"; break;
      default:
        if (c < 0x20)
          model::AppendUtf8(out, kReplacement);
        else
          out += ch;
    }
  }
}

XmlWriter& XmlWriter::Attr(std::string_view name, std::int64_t value) {
  // The longest value, the lowest 64-bit integer, takes 20 characters with its sign, so to_chars
  // cannot run out of room and its error code is not checked. Digits and a minus sign need no
  // escaping.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out_ += ' ';
  out_ += name;
  out_ += "=\"";
  out_.append(buf, r.ptr);
  out_ += '"';
  return *this;
}

const std::vector<std::pair<std::string, std::string>>& KnownNamespaces() {
  // Built on the first call and kept until the program ends, so views of its strings, as
  // NamespaceUri returns them, stay valid. RootNamespaces declares each entry, and the prefixes it
  // always lists as ignorable must be among them.
  static const std::vector<std::pair<std::string, std::string>> k = {
      {"w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
      {"r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
      {"mc", "http://schemas.openxmlformats.org/markup-compatibility/2006"},
      {"wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
      {"a", "http://schemas.openxmlformats.org/drawingml/2006/main"},
      {"pic", "http://schemas.openxmlformats.org/drawingml/2006/picture"},
      {"m", "http://schemas.openxmlformats.org/officeDocument/2006/math"},
      {"v", "urn:schemas-microsoft-com:vml"},
      {"o", "urn:schemas-microsoft-com:office:office"},
      {"w10", "urn:schemas-microsoft-com:office:word"},
      {"wne", "http://schemas.microsoft.com/office/word/2006/wordml"},
      {"c", "http://schemas.openxmlformats.org/drawingml/2006/chart"},
      {"dgm", "http://schemas.openxmlformats.org/drawingml/2006/diagram"},
      {"wpc", "http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas"},
      {"wpg", "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup"},
      {"wpi", "http://schemas.microsoft.com/office/word/2010/wordprocessingInk"},
      {"wps", "http://schemas.microsoft.com/office/word/2010/wordprocessingShape"},
      {"wp14", "http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing"},
      {"w14", "http://schemas.microsoft.com/office/word/2010/wordml"},
      {"w15", "http://schemas.microsoft.com/office/word/2012/wordml"},
      {"w16se", "http://schemas.microsoft.com/office/word/2015/wordml/symex"},
      {"a14", "http://schemas.microsoft.com/office/drawing/2010/main"},
  };
  return k;
}

std::string_view NamespaceUri(std::string_view prefix) {
  for (const auto& [p, uri] : KnownNamespaces())
    if (p == prefix) return uri;
  // An empty view means the prefix is not in the table; RootNamespaces tells unknown prefixes by
  // it.
  return {};
}

void CollectPrefixes(const pugi::xml_node& root, std::set<std::string>& prefixes) {
  auto add = [&](const char* name) {
    const char* colon = std::strchr(name, ':');
    if (!colon) return;
    std::string_view p(name, static_cast<std::size_t>(colon - name));
    // A declaration such as xmlns:x has "xmlns" before its colon and is no use of x, and "xml" is
    // bound by the XML standard itself, so neither needs declaring.
    if (p == "xmlns" || p == "xml") return;
    prefixes.emplace(p);
  };
  ForEachElement(root, [&](const pugi::xml_node& n) {
    add(n.name());
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) add(a.name());
  });
}

// `body` goes in unescaped and must already be well-formed content. `root` is used for both the
// opening and the closing tag, so it has to be a bare element name without attributes.
std::string RootedPart(std::string_view root, const std::set<std::string>& prefixes, std::string_view body) {
  std::string part;
  XmlWriter out(part);
  out.Declaration();
  out.Raw("<" + std::string(root) + RootNamespaces(prefixes) + ">");
  out.Raw(body);
  out.Raw("</" + std::string(root) + ">");
  return part;
}

// The result begins with a space, so it can follow the element name directly. With extra prefixes
// {"w", "x"}, w is passed over as known, while x gets a declaration and is appended to the
// ignorable list.
std::string RootNamespaces(const std::set<std::string>& extra_prefixes) {
  std::string out;
  for (const auto& [p, uri] : KnownNamespaces()) {
    out += " xmlns:";
    out += p;
    out += "=\"";
    out += uri;
    out += '"';
  }
  std::string ignorable = "w14 w15 w16se wp14";
  for (const auto& p : extra_prefixes) {
    // Known prefixes were declared by the loop above; a second declaration would repeat an
    // attribute, which is not well-formed XML.
    if (!NamespaceUri(p).empty()) continue;
    // A prefix whose namespace was not kept: a private URI keeps the part well-formed, and
    // listing it as ignorable lets consumers skip what they cannot know.
    out += " xmlns:";
    out += p;
    out += "=\"urn:mirabend:unknown:";
    AppendEscaped(out, p, true);
    out += '"';
    ignorable += ' ';
    ignorable += p;
  }
  out += " mc:Ignorable=\"" + ignorable + "\"";
  return out;
}

bool RefersToRelationship(const pugi::xml_node& root) {
  std::set<std::string> prefixes;
  CollectPrefixes(root, prefixes);
  // Spares the second walk for the common subtree where nothing carries this prefix. The walk is
  // still needed otherwise, because the prefix may come from an element name rather than an
  // attribute.
  if (!prefixes.count("r")) return false;
  auto refers = [](const pugi::xml_node& n) {
    if (n.type() != pugi::node_element) return false;
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
      if (std::strncmp(a.name(), "r:", 2) == 0) return true;
    return false;
  };
  // find_node looks only at descendants, so the root is tested separately.
  return refers(root) || root.find_node(refers);
}

std::string NodeXml(const pugi::xml_node& node) {
  std::ostringstream s;
  // Raw format adds no indentation or line breaks, which would otherwise become part of the
  // content.
  node.print(s, "", pugi::format_raw | pugi::format_no_declaration);
  return s.str();
}

// Results are cached by the full XML text, so equal input is parsed once. Empty or unparsable
// input gives an empty list, which is cached too. Prefixes are recorded on the first call, so a
// cache hit has none to add.
const std::vector<std::pair<std::string, std::string>>& RawChildren::Of(const std::string& raw_xml) {
  auto it = cache_.find(raw_xml);
  if (it != cache_.end()) return it->second;
  std::vector<std::pair<std::string, std::string>> children;
  pugi::xml_document doc;
  // The extra flag keeps whitespace that is the sole content of an element, as in a text element
  // holding one space, which the default parse would drop.
  if (!raw_xml.empty() && doc.load_buffer(raw_xml.data(), raw_xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single)) {
    pugi::xml_node root = doc.document_element();
    // A child with an r: attribute anywhere inside is left out, and its prefixes are not recorded
    // either.
    for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling())
      if (c.type() == pugi::node_element && !RefersToRelationship(c)) {
        children.emplace_back(c.name(), NodeXml(c));
        CollectPrefixes(c, prefixes_);
      }
  }
  return cache_.emplace(raw_xml, std::move(children)).first->second;
}

const std::string& RawChildren::Note(const std::string& xml) {
  // Hands back the argument itself, so a call can wrap the string being written; only the first
  // sight of a given text is parsed for prefixes.
  if (xml.empty() || !noted_.insert(xml).second) return xml;
  pugi::xml_document doc;
  if (doc.load_buffer(xml.data(), xml.size())) CollectPrefixes(doc.document_element(), prefixes_);
  return xml;
}

int OrderedChildren::Rank(std::string_view name) const {
  for (std::size_t i = 0; i < sequence_.size(); ++i)
    if (sequence_[i] == name) return static_cast<int>(i);
  return -1;
}

void OrderedChildren::Add(std::string_view name, std::string xml) {
  int r = Rank(name);
  // A name that is not in the sequence has no valid place, so its XML is dropped silently.
  if (r >= 0) items_.emplace_back(r, std::move(xml));
}

void OrderedChildren::AddKept(const std::vector<std::pair<std::string, std::string>>& raw,
                              const std::set<std::string_view>& modelled) {
  for (const auto& [name, xml] : raw) {
    // Names in `modelled` are skipped, so a kept copy does not stand beside the element written
    // from the model.
    if (modelled.count(name)) continue;
    int r = Rank(name);
    if (r >= 0) items_.emplace_back(r, xml);
  }
}

void OrderedChildren::WriteTo(XmlWriter& w) const {
  std::vector<const std::pair<int, std::string>*> sorted;
  sorted.reserve(items_.size());
  for (const auto& it : items_) sorted.push_back(&it);
  // The sort is stable, so children of one name keep the order they were added in: ranks 2, 0, 2
  // come out as 0, then the two of rank 2 as added. Sorting pointers avoids moving the strings and
  // leaves items_ untouched.
  std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
  for (const auto* it : sorted) w.Raw(it->second);
}

}  // namespace engine::ooxml
