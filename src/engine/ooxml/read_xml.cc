/*
 * Turns the bytes of one XML part into a pugixml tree whose names use a fixed set of prefixes.
 * ParseXml checks the encoding, drops characters XML forbids, parses, and refuses a DTD or a
 * missing root before any renaming starts. NamespaceWalk then goes through the elements in
 * document order with a stack of scopes, bounding the depth and renaming as it goes. The order
 * matters: a name can be resolved only once the declarations on its element and its ancestors are
 * in scope. Failures leave as InputError naming the part.
 */
#include "engine/ooxml/read_xml.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/model/text.h"
#include "engine/ooxml/package.h"
#include "engine/ooxml/xml_chars.h"

namespace engine::ooxml {
namespace {

// Transitional and strict URIs of one vocabulary share a prefix, so later matching needs one
// spelling; `strict` tells which of the two was seen.
struct KnownNamespace {
  const char* uri;
  const char* prefix;
  bool strict;
};

// The prefixes the reader matches on. Package-level namespaces map to no prefix.
constexpr KnownNamespace kKnown[] = {
    {"http://schemas.openxmlformats.org/wordprocessingml/2006/main", "w", false},
    {"http://purl.oclc.org/ooxml/wordprocessingml/main", "w", true},
    {"http://schemas.openxmlformats.org/officeDocument/2006/relationships", "r", false},
    {"http://purl.oclc.org/ooxml/officeDocument/relationships", "r", true},
    {"http://schemas.openxmlformats.org/markup-compatibility/2006", "mc", false},
    {"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing", "wp", false},
    {"http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing", "wp", true},
    {"http://schemas.openxmlformats.org/drawingml/2006/main", "a", false},
    {"http://purl.oclc.org/ooxml/drawingml/main", "a", true},
    {"http://schemas.openxmlformats.org/drawingml/2006/picture", "pic", false},
    {"http://purl.oclc.org/ooxml/drawingml/picture", "pic", true},
    {"http://schemas.openxmlformats.org/officeDocument/2006/math", "m", false},
    {"http://purl.oclc.org/ooxml/officeDocument/math", "m", true},
    {"urn:schemas-microsoft-com:vml", "v", false},
    {"urn:schemas-microsoft-com:office:office", "o", false},
    {"urn:schemas-microsoft-com:office:word", "w10", false},
    {"http://schemas.microsoft.com/office/word/2010/wordml", "w14", false},
    {"http://schemas.microsoft.com/office/word/2012/wordml", "w15", false},
    {"http://schemas.openxmlformats.org/package/2006/relationships", "", false},
    {"http://schemas.openxmlformats.org/package/2006/content-types", "", false},
    {"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties", "", false},
    {"http://purl.oclc.org/ooxml/officeDocument/extendedProperties", "", true},
};

// Also true for "", because the package-level rows have an empty prefix. An unknown default
// namespace is therefore marked as foreign too.
bool IsCanonicalPrefix(std::string_view p) {
  for (const auto& k : kKnown)
    if (p == k.prefix) return true;
  return false;
}

// One binding in scope: prefix as written -> prefix the reader uses.
struct Binding {
  // An empty `written` stands for the default namespace, declared by a plain xmlns.
  std::string written, canonical;
};

// Holds the bindings inherited from outer elements as well as its own, so a lookup needs just the
// innermost scope. `identity` lets the walk skip renaming altogether.
struct Scope {
  std::vector<Binding> bindings;  // later entries shadow earlier ones
  bool identity = true;           // every binding maps a prefix to itself
};

// Always throws. Line and column start at 1, and UTF-8 continuation bytes (10xxxxxx) do not
// advance the column: in "é<", offset 2 is reported as column 2, although "é" takes two bytes.
void ThrowAt(const std::string& part, const std::string& text, std::size_t offset, const std::string& what) {
  int line = 1, col = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++col;
    }
  }
  throw InputError(part, what + " at line " + std::to_string(line) + ", column " + std::to_string(col));
}

// Searches from the newest binding backwards, which is what makes an inner declaration shadow an
// outer one.
std::string Canonical(const Scope& scope, std::string_view written) {
  for (auto it = scope.bindings.rbegin(); it != scope.bindings.rend(); ++it)
    if (it->written == written) return it->canonical;
  return std::string(written);  // undeclared: left as written
}

// Adds the declarations of `node` to a copy of `outer`; returns false when it has none.
bool Declarations(const pugi::xml_node& node, const Scope& outer, Scope& inner, bool& strict) {
  bool any = false;
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    const char* n = a.name();
    // Accepts "xmlns" and "xmlns:p", but not an ordinary attribute such as "xmlnsfoo".
    if (std::strncmp(n, "xmlns", 5) != 0 || (n[5] != 0 && n[5] != ':')) continue;
    // The outer scope is copied at the first declaration found, so the many elements without any
    // cost no copy and leave `inner` untouched.
    if (!any) {
      inner = outer;
      any = true;
    }
    std::string written = n[5] ? n + 6 : "";
    std::string uri = a.value();
    std::string canonical;
    bool known = false;
    for (const auto& k : kKnown) {
      if (uri == k.uri) {
        canonical = k.prefix;
        known = true;
        // The flag is set but not cleared here: one strict namespace anywhere marks the whole
        // part.
        if (k.strict) strict = true;
        break;
      }
    }
    // An unknown URI keeps its prefix unless that would collide: "w" bound to a foreign URI
    // becomes "x-w", so its elements do not match "w:" names.
    if (!known) {
      canonical = written;
      // A foreign namespace must not pass for one the reader matches on.
      if (IsCanonicalPrefix(canonical)) canonical = "x-" + canonical;
    }
    inner.bindings.push_back({written, canonical});
  }
  if (any) {
    // Looks at shadowed bindings too. That may cause a needless Rename, but cannot skip a needed
    // one.
    inner.identity = true;
    for (const auto& b : inner.bindings)
      if (b.written != b.canonical) inner.identity = false;
  }
  return any;
}

// With "ns0" bound to the main WordprocessingML namespace, "ns0:p" splits into "ns0" and "p" and
// becomes "w:p". An empty canonical prefix leaves the local name alone. The views point into the
// old name, so the new one is built in full before set_name replaces it.
void Rename(pugi::xml_node node, const Scope& scope) {
  const char* name = node.name();
  const char* colon = std::strchr(name, ':');
  std::string_view prefix = colon ? std::string_view(name, static_cast<std::size_t>(colon - name)) : std::string_view();
  const char* local = colon ? colon + 1 : name;
  std::string canonical = Canonical(scope, prefix);
  if (canonical != prefix) node.set_name((canonical.empty() ? std::string(local) : canonical + ":" + local).c_str());
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    const char* an = a.name();
    const char* ac = std::strchr(an, ':');
    // The default namespace does not apply to attributes, so an unprefixed one stays as it is.
    // Declarations keep their written prefixes.
    if (!ac || std::strncmp(an, "xmlns", 5) == 0) continue;
    std::string_view ap(an, static_cast<std::size_t>(ac - an));
    if (ap == "xml") continue;
    std::string c = Canonical(scope, ap);
    if (c != ap) a.set_name((c.empty() ? std::string(ac + 1) : c + ":" + (ac + 1)).c_str());
  }
}

}  // namespace

// The result points into `name` and lives no longer than it does.
const char* LocalName(const char* name) {
  const char* colon = std::strchr(name, ':');
  return colon ? colon + 1 : name;
}

namespace {

// One walk over the elements: the nesting bound, namespace declarations, renaming to the
// canonical prefixes.
class NamespaceWalk : public pugi::xml_tree_walker {
 public:
  NamespaceWalk(const std::string& part, const ReadLimits& limits, XmlPart& out)
      : part_(part), limits_(limits), out_(out) {}

  // `node` at `depth` (the root element is 1), after every element before it in document order.
  void Visit(pugi::xml_node node, int depth) {
    // A scope pushed at depth d covers that element and its descendants. Reaching another element
    // at depth d or less means the subtree has been left: with owners 1 and 3, a visit at depth 3
    // drops the second scope and keeps the root's.
    while (!scope_owner_.empty() && scope_owner_.back() >= depth) {
      scope_owner_.pop_back();
      scopes_.pop_back();
    }
    if (depth > limits_.max_depth)
      throw InputError(part_, "elements nested deeper than " + std::to_string(limits_.max_depth) + " levels");
    Scope inner;
    if (Declarations(node, scopes_.back(), inner, out_.strict)) {
      scopes_.push_back(std::move(inner));
      scope_owner_.push_back(depth);
      if (depth == 1) {
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
          const char* n = a.name();
          if (std::strncmp(n, "xmlns:", 6) != 0) continue;
          // A prefix declared twice (XML forbids it; the parser lets it pass) is bound as
          // Canonical resolves it, to the last declaration.
          std::string prefix = Canonical(scopes_.back(), n + 6);
          auto& known = out_.root_namespaces;
          // Two written prefixes may share one canonical prefix; they make a single entry holding
          // the URI of the later one.
          auto same = std::find_if(known.begin(), known.end(), [&](const auto& b) { return b.first == prefix; });
          if (same != known.end()) {
            same->second = a.value();
          } else {
            known.emplace_back(std::move(prefix), a.value());
          }
        }
      }
    }
    // Comes after the push, because an element's own declarations apply to its own name and
    // attributes.
    if (!scopes_.back().identity) Rename(node, scopes_.back());
  }

  bool for_each(pugi::xml_node& node) override {
    // depth() counts from the root element's children, at 0.
    if (node.type() == pugi::node_element) Visit(node, depth() + 2);
    // Returning false would end the traversal early.
    return true;
  }

 private:
  const std::string& part_;
  const ReadLimits& limits_;
  XmlPart& out_;
  // Starts with one empty scope, so back() is valid before any declaration. It stays exactly one
  // longer than scope_owner_; the two must be pushed and popped together.
  std::vector<Scope> scopes_ = std::vector<Scope>(1);
  std::vector<int> scope_owner_;  // depth at which each scope beyond the first was pushed
};

}  // namespace

std::unique_ptr<XmlPart> ParseXml(std::string bytes, const std::string& part, const ReadLimits& limits) {
  auto out = std::make_unique<XmlPart>();
  out->name = part;
  // The buffer moves into the part before parsing because the in-place parse leaves the tree
  // pointing into it. It must live as long as `doc` and not be changed afterwards.
  out->buffer = std::move(bytes);
  const std::string& text = out->buffer;
  // A byte order mark, FF FE or FE FF, signals UTF-16; neither byte can occur in valid UTF-8. Such
  // text skips the UTF-8 check and the character dropping below.
  bool utf16 = text.size() >= 2 && ((static_cast<unsigned char>(text[0]) == 0xFF && static_cast<unsigned char>(text[1]) == 0xFE) ||
                                    (static_cast<unsigned char>(text[0]) == 0xFE && static_cast<unsigned char>(text[1]) == 0xFF));
  if (!utf16) {
    // Checked before anything is dropped, so the reported position is that of the input as
    // received.
    std::size_t bad = model::InvalidUtf8(text);
    if (bad != std::string_view::npos) ThrowAt(part, text, bad, "invalid UTF-8");
    out->dropped_characters = DropNonXmlChars(out->buffer);
  }
  // The DOCTYPE is parsed only to be refused: entities are never expanded.
  unsigned options = pugi::parse_default | pugi::parse_doctype | pugi::parse_ws_pcdata_single;
  // UTF-16 has to be converted, so pugixml works on its own copy; UTF-8 is parsed in place, with
  // the encoding stated so that pugixml does not guess it.
  pugi::xml_parse_result r = utf16 ? out->doc.load_buffer(text.data(), text.size(), options)
                                   : out->doc.load_buffer_inplace(out->buffer.data(), out->buffer.size(), options,
                                                                   pugi::encoding_utf8);
  if (!r) ThrowAt(part, text, static_cast<std::size_t>(r.offset), std::string("malformed XML (") + r.description() + ")");
  for (pugi::xml_node n = out->doc.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_doctype) throw InputError(part, "document type declaration (DTD) refused");
  if (!out->doc.document_element()) throw InputError(part, "malformed XML (no root element)");

  NamespaceWalk walk(part, limits, *out);
  // traverse() calls for_each for descendants but not for the node it starts from, so the root is
  // visited by hand, and first, to put its declarations in scope for them.
  walk.Visit(out->doc.document_element(), 1);
  out->doc.document_element().traverse(walk);
  return out;
}

}  // namespace engine::ooxml
