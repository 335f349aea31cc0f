#pragma once
// Emitting XML text for the writer: a forward-only element writer over one string, UTF-16 to
// UTF-8 conversion with escaping, namespace declarations, and merging of kept raw children into
// the order a schema sequence requires.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace engine::ooxml {

// Appends `text` as UTF-8 to `out`, escaping & < > (and " when `attr`). Characters that XML 1.0
// cannot carry (control characters other than tab, line feed and carriage return, unpaired
// surrogates, U+FFFE and U+FFFF) become U+FFFD.
void AppendEscaped(std::string& out, std::u16string_view text, bool attr = false);
void AppendEscaped(std::string& out, std::string_view utf8, bool attr = false);

class XmlWriter {
 public:
  explicit XmlWriter(std::string& out) : out_(out) {}

  void Declaration() { out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"; }
  // Starts an element; attributes may follow until content or Close.
  XmlWriter& Open(std::string_view name) {
    FinishStart();
    out_ += '<';
    out_ += name;
    pending_ = true;
    return *this;
  }
  XmlWriter& Attr(std::string_view name, std::string_view value) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    AppendEscaped(out_, value, true);
    out_ += '"';
    return *this;
  }
  XmlWriter& Attr(std::string_view name, const char* value) { return Attr(name, std::string_view(value)); }
  XmlWriter& Attr(std::string_view name, const std::string& value) { return Attr(name, std::string_view(value)); }
  XmlWriter& Attr(std::string_view name, std::int64_t value);
  XmlWriter& Attr(std::string_view name, int value) { return Attr(name, static_cast<std::int64_t>(value)); }
  // Ends the innermost open element: "/>" when it has no content yet.
  void Close(std::string_view name) {
    if (pending_) {
      out_ += "/>";
      pending_ = false;
      return;
    }
    out_ += "</";
    out_ += name;
    out_ += '>';
  }
  // An element with one w:val attribute, closed at once.
  void Val(std::string_view name, std::string_view val) { Open(name).Attr("w:val", val).Close(name); }
  void Val(std::string_view name, std::int64_t val) { Open(name).Attr("w:val", val).Close(name); }
  void Empty(std::string_view name) { Open(name).Close(name); }
  void Text(std::u16string_view text) {
    FinishStart();
    AppendEscaped(out_, text);
  }
  void Text(std::string_view utf8) {
    FinishStart();
    AppendEscaped(out_, utf8);
  }
  // Well-formed XML written as it stands.
  void Raw(std::string_view xml) {
    FinishStart();
    out_ += xml;
  }
  std::string& out() { return out_; }

 private:
  void FinishStart() {
    if (pending_) {
      out_ += '>';
      pending_ = false;
    }
  }
  std::string& out_;
  bool pending_ = false;
};

// The namespaces the writer declares on the root of a WordprocessingML part, by prefix.
const std::vector<std::pair<std::string, std::string>>& KnownNamespaces();
// The URI of a known prefix, or "" when unknown.
std::string_view NamespaceUri(std::string_view prefix);

// Collects the prefixes of element and attribute names in a fragment (xmlns and xml excluded).
void CollectPrefixes(const pugi::xml_node& node, std::set<std::string>& prefixes);

// Root namespace declarations for a part whose content uses `prefixes`: every known namespace,
// plus a private URI for each unknown prefix; those unknown ones and the extension namespaces
// are listed in mc:Ignorable so that a consumer that does not know them passes over them.
std::string RootNamespaces(const std::set<std::string>& extra_prefixes);

// A whole part: the XML declaration, then `body` inside the root element `root` with the namespaces above.
std::string RootedPart(std::string_view root, const std::set<std::string>& prefixes, std::string_view body);

// Whether the fragment refers to a relationship (an r: attribute anywhere in it). Kept XML that
// does cannot be written: the relationship it names is not carried over.
bool RefersToRelationship(const pugi::xml_node& node);

// Serialises a pugixml node without formatting.
std::string NodeXml(const pugi::xml_node& node);

// Kept children of a raw element that the model's fields do not describe. Parsed once per
// distinct raw string (the model shares one string among many marks).
class RawChildren {
 public:
  // The children of the element held in `raw_xml`, in document order, as (name, xml); children
  // that refer to relationships are left out.
  const std::vector<std::pair<std::string, std::string>>& Of(const std::string& raw_xml);
  // Notes the prefixes a kept fragment uses, so that the part declares them; returns `xml`.
  const std::string& Note(const std::string& xml);
  // Every prefix of the fragments seen by Of and Note.
  const std::set<std::string>& prefixes() const { return prefixes_; }

 private:
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> cache_;
  std::set<std::string> noted_;
  std::set<std::string> prefixes_;
};

// Children of one element in the order of a schema sequence. Generated children come from the
// model; kept ones from the raw element, for names the model does not describe. A name that is
// not in the sequence is dropped, so the result always validates.
class OrderedChildren {
 public:
  explicit OrderedChildren(const std::vector<std::string_view>& sequence) : sequence_(sequence) {}
  void Add(std::string_view name, std::string xml);
  // Adds the raw children whose names are not in `modelled` (and are in the sequence).
  void AddKept(const std::vector<std::pair<std::string, std::string>>& raw, const std::set<std::string_view>& modelled);
  bool Empty() const { return items_.empty(); }
  void WriteTo(XmlWriter& w) const;

 private:
  int Rank(std::string_view name) const;
  const std::vector<std::string_view>& sequence_;
  std::vector<std::pair<int, std::string>> items_;
};

}  // namespace engine::ooxml
