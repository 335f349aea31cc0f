#include "engine/ooxml/docx_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>

#include "engine/ooxml/package.h"
#include "engine/ooxml/read_comments.h"
#include "engine/ooxml/read_document.h"
#include "engine/ooxml/read_fonts.h"
#include "engine/ooxml/read_props.h"
#include "engine/ooxml/read_styles.h"
#include "engine/ooxml/read_xml.h"

namespace engine::ooxml {

using namespace engine::model;

std::string ReadError::ToString() const {
  std::string s = file + ": ";
  if (!part.empty()) s += (part[0] == '/' ? part.substr(1) : part) + ": ";
  return s + message;
}

std::string Diagnostic::ToString() const {
  std::string s = (part.size() > 1 && part[0] == '/' ? part.substr(1) : part) + ": " + message;
  if (count > 1) s += " (" + std::to_string(count) + " times)";
  return s;
}

namespace {

// A part parsed, with what its parsing passed over reported.
std::unique_ptr<XmlPart> Parse(std::string bytes, const std::string& part, const ReadLimits& limits,
                               DiagnosticSink& sink) {
  auto xml = ParseXml(std::move(bytes), part, limits);
  if (xml->dropped_characters > 0)
    sink.Add(part, "characters that XML does not allow (control characters, lone surrogates) dropped");
  return xml;
}

// An optional definitions part: read it when its relationship is there; a broken one is
// reported and left out.
template <typename Fn>
void Optional(Package& pkg, const std::vector<Relationship>& rels, std::string_view kind, const ReadLimits& limits,
              DiagnosticSink& sink, Fn&& fn) {
  for (const auto& r : rels) {
    if (r.external || RelationshipKind(r.type) != kind) continue;
    if (r.target.empty() || !pkg.Has(r.target)) {
      sink.Add(r.target.empty() ? std::string(kind) : r.target, std::string(kind) + " part named but missing");
      return;
    }
    try {
      auto xml = Parse(pkg.Read(r.target), r.target, limits, sink);
      fn(*xml);
    } catch (const InputError& e) {
      if (IsZipBomb(e)) throw;
      sink.Add(e.part.empty() ? r.target : e.part, std::string(kind) + " part ignored: " + e.what());
    }
    return;
  }
}

std::string PackageText(Package& pkg, const std::vector<Relationship>& rels, std::string_view kind, DiagnosticSink& sink) {
  for (const auto& r : rels) {
    if (r.external || RelationshipKind(r.type) != kind || !pkg.Has(r.target)) continue;
    try {
      return pkg.Read(r.target);
    } catch (const InputError& e) {
      if (IsZipBomb(e)) throw;
      sink.Add(r.target, std::string("part ignored: ") + e.what());
    }
  }
  return {};
}

// A main part cut between top-level elements of its body: each piece is parsed as the
// part's text up to the body's start tag, the piece, and the part's text from the body's end tag.
struct BodyPieces {
  std::size_t body_open_end = 0;    // just after <w:body ...>
  std::size_t body_close_start = 0;  // at </w:body>
  std::vector<std::size_t> cuts;     // piece boundaries, from body_open_end to body_close_start
};

// Past a comment, CDATA section or processing instruction that starts at `lt`: the offset after
// it; `lt` when none starts there; npos when it is unterminated, or for a declaration
// (<!DOCTYPE ...>), which the scan leaves to the parser.
std::size_t PastSpecialMarkup(const std::string& text, std::size_t lt) {
  static const std::pair<const char*, const char*> kKinds[] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
  for (const auto& [open, close] : kKinds) {
    if (text.compare(lt, std::strlen(open), open) != 0) continue;
    std::size_t e = text.find(close, lt);
    return e == std::string::npos ? e : e + std::strlen(close);
  }
  return text.compare(lt, 2, "<!") == 0 ? std::string::npos : lt;
}

// The end of the tag that starts at `lt`: the first '>' outside quoted attribute values; npos
// when there is none. Found with memchr, the quotes skipped pairwise, as the scan runs over
// every byte of a long body.
std::size_t TagEnd(const std::string& text, std::size_t lt) {
  const std::size_t n = text.size();
  std::size_t j = text.find('>', lt + 1);
  for (std::size_t q = lt + 1; j != std::string::npos;) {
    const char* base = text.data();
    const auto* dq = static_cast<const char*>(std::memchr(base + q, '"', j - q));
    const auto* sq = static_cast<const char*>(std::memchr(base + q, '\'', j - q));
    const char* open = dq && (!sq || dq < sq) ? dq : sq;
    if (!open) break;
    const std::size_t from = static_cast<std::size_t>(open - base) + 1;
    const auto* close = static_cast<const char*>(std::memchr(base + from, *open, n - from));
    if (!close) return std::string::npos;
    q = static_cast<std::size_t>(close - base) + 1;
    if (q > j) j = text.find('>', q);
  }
  return j;
}

// Finds the cuts with a light scan of the markup; nullopt when anything looks unusual (a
// DOCTYPE, unbalanced tags), in which case the part is parsed whole and its faults reported there.
std::optional<BodyPieces> CutBody(const std::string& text, std::size_t piece) {
  BodyPieces out;
  int depth = 0;
  std::size_t i = 0, n = text.size(), last_cut = 0;
  bool in_body = false;
  while (i < n) {
    std::size_t lt = text.find('<', i);
    if (lt == std::string::npos) break;
    const char after = lt + 1 < n ? text[lt + 1] : '\0';
    if (after == '!' || after == '?') {
      i = PastSpecialMarkup(text, lt);
      if (i == std::string::npos) return std::nullopt;
      if (i != lt) continue;
    }
    const bool end_tag = after == '/';
    const std::size_t j = TagEnd(text, lt);
    if (j == std::string::npos) return std::nullopt;
    bool empty = !end_tag && text[j - 1] == '/';
    std::size_t name_start = lt + (end_tag ? 2 : 1);
    std::size_t name_end = name_start;
    auto ends_name = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>'; };
    while (name_end < j && !ends_name(text[name_end])) ++name_end;
    std::string_view name(text.data() + name_start, name_end - name_start);
    std::size_t colon = name.find(':');
    std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
    i = j + 1;
    // Pieces end after a paragraph or a table only.
    bool block = local == "p" || local == "tbl";
    if (end_tag) {
      if (in_body && depth == 2) {
        if (local != "body") return std::nullopt;
        // The last piece takes in the one before it, so that it holds the body's last
        // paragraph or table as well as its w:sectPr.
        if (out.cuts.size() > 1) out.cuts.pop_back();
        out.body_close_start = lt;
        out.cuts.push_back(lt);
        return out;
      }
      --depth;
      if (depth < 0) return std::nullopt;
      if (in_body && depth == 2 && block && i - last_cut >= piece) {
        out.cuts.push_back(i);
        last_cut = i;
      }
      continue;
    }
    if (empty) {
      if (in_body && depth == 2 && block && i - last_cut >= piece) {
        out.cuts.push_back(i);
        last_cut = i;
      }
      continue;
    }
    ++depth;
    if (depth == 2 && !in_body) {
      if (local != "body") return std::nullopt;
      in_body = true;
      out.body_open_end = i;
      out.cuts.push_back(i);
      last_cut = i;
    }
  }
  return std::nullopt;
}

// The main part parsed: whole, or without its body when the body is to be read in pieces
// (then `text` keeps the part's text for them).
struct MainPart {
  std::string name, text;
  std::optional<BodyPieces> pieces;
  std::unique_ptr<XmlPart> xml;
};

MainPart ParseMain(Package& pkg, const ReadLimits& limits, DiagnosticSink& sink) {
  MainPart m;
  m.name = pkg.MainPart();
  m.text = pkg.Read(m.name);
  const std::string& text = m.text;
  bool utf8 = !(text.size() >= 2 && (static_cast<unsigned char>(text[0]) >= 0xFE || static_cast<unsigned char>(text[1]) == 0));
  if (utf8 && limits.piece_bytes > 0 && text.size() > 2 * limits.piece_bytes) m.pieces = CutBody(text, limits.piece_bytes);
  if (m.pieces) {
    // The part without its body: the root, its namespaces, and what follows the body.
    try {
      m.xml = Parse(text.substr(0, m.pieces->body_open_end) + text.substr(m.pieces->body_close_start), m.name, limits, sink);
    } catch (const InputError&) {
      m.pieces.reset();
    }
  }
  if (!m.pieces) {
    m.xml = Parse(std::move(m.text), m.name, limits, sink);
    m.text.clear();
  }
  pugi::xml_node root = m.xml->doc.document_element();
  if (std::strcmp(root.name(), "w:document") != 0)
    throw InputError(m.name, std::string("the main part holds <") + root.name() + ">, not a word-processing document");
  return m;
}

// Styles, numbering, theme, settings and the font table the main part's relationships name.
std::shared_ptr<Definitions> ReadDefinitions(Package& pkg, const std::vector<Relationship>& rels,
                                             const ReadLimits& limits, DiagnosticSink& sink) {
  auto defs = std::make_shared<Definitions>();
  Optional(pkg, rels, "styles", limits, sink, [&](XmlPart& x) {
    defs->styles = ParseStyles(x.doc.document_element());
    for (const std::string& id : defs->styles.InheritanceCycleClosers()) {
      defs->styles.styles.at(id).based_on.reset();
      sink.Add(x.name, "style " + id + " inherits from itself through w:basedOn: the cycle is cut there");
    }
  });
  Optional(pkg, rels, "numbering", limits, sink,
           [&](XmlPart& x) { defs->numbering = ParseNumbering(x.doc.document_element()); });
  Optional(pkg, rels, "theme", limits, sink, [&](XmlPart& x) { defs->theme = ParseTheme(x.doc.document_element()); });
  Optional(pkg, rels, "settings", limits, sink,
           [&](XmlPart& x) { defs->settings = ParseSettings(x.doc.document_element()); });
  Optional(pkg, rels, "fontTable", limits, sink, [&](XmlPart& x) {
    defs->font_table_xml = ToXml(x.doc.document_element());
    defs->embedded_fonts = ReadEmbeddedFonts(pkg, x, sink);
  });
  return defs;
}

// The body of the main part in its pieces; read whole when a piece does not parse.
Story ReadBodyInPieces(Package& pkg, MainPart& m, const ReadLimits& limits, DiagnosticSink& sink, Definitions& defs) {
  StoryReader reader(pkg, *m.xml, sink, defs);
  reader.BeginBody();
  const std::string& text = m.text;
  const std::vector<std::size_t>& cuts = m.pieces->cuts;
  const std::string head = text.substr(0, m.pieces->body_open_end), tail = text.substr(m.pieces->body_close_start);
  for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
    std::unique_ptr<XmlPart> part;
    try {
      part = Parse(head + text.substr(cuts[k], cuts[k + 1] - cuts[k]) + tail, m.name, limits, sink);
    } catch (const InputError&) {
      // The fault is reported as the whole part shows it (its line and column). Should the
      // whole part parse after all, the cut was at fault: read it whole.
      std::unique_ptr<XmlPart> whole = Parse(std::move(m.text), m.name, limits, sink);
      StoryReader again(pkg, *whole, sink, defs);
      return again.ReadBody(whole->doc.document_element().child("w:body"));
    }
    reader.BodyPiece(part->doc.document_element().child("w:body"), k + 2 == cuts.size());
  }
  return reader.EndBody();
}

// The headers and footers the sections name, as stories for the layout (the parts themselves
// are kept for writing).
void ReadHeadersFooters(Package& pkg, Definitions& defs, const ReadLimits& limits, DiagnosticSink& sink,
                        Document& doc) {
  for (const auto& [name, part] : defs.kept_parts) {
    const bool header = part.content_type.ends_with("wordprocessingml.header+xml");
    if (!header && !part.content_type.ends_with("wordprocessingml.footer+xml")) continue;
    try {
      auto x = Parse(part.bytes, name, limits, sink);
      StoryReader reader(pkg, *x, sink, defs);
      doc.headers_footers[name] = reader.ReadHeaderFooter(x->doc.document_element());
    } catch (const InputError& e) {
      sink.Add(e.part, std::string("header or footer not laid out: ") + e.what());
    }
  }
}

// docProps: the core and extended properties as the file has them, the application and the
// page count it states.
void ReadDocProps(Package& pkg, Definitions& defs, const ReadLimits& limits, DiagnosticSink& sink) {
  auto pkg_rels = pkg.Relationships("/");
  defs.core_xml = PackageText(pkg, pkg_rels, "core-properties", sink);
  if (defs.core_xml.empty()) defs.core_xml = PackageText(pkg, pkg_rels, "metadata/core-properties", sink);
  defs.app_xml = PackageText(pkg, pkg_rels, "extended-properties", sink);
  if (defs.app_xml.empty()) return;
  try {
    auto app = ParseXml(defs.app_xml, "/docProps/app.xml", limits);
    pugi::xml_node props = app->doc.document_element();
    defs.app_name = props.child("Application").child_value();
    defs.app_pages = Int(props.child("Pages").child_value()).value_or(0);
  } catch (const InputError& e) {
    sink.Add(e.part, std::string("extended properties ignored: ") + e.what());
  }
}

Document Read(std::string_view bytes, const ReadLimits& limits, DiagnosticSink& sink) {
  Package pkg(bytes, limits);
  MainPart main = ParseMain(pkg, limits, sink);
  auto rels = pkg.Relationships(main.name);
  std::shared_ptr<Definitions> defs = ReadDefinitions(pkg, rels, limits, sink);

  Document doc;
  if (main.pieces) {
    doc.main = ReadBodyInPieces(pkg, main, limits, sink, *defs);
  } else {
    pugi::xml_node body = main.xml->doc.document_element().child("w:body");
    if (!body) sink.Add(main.name, "no w:body: the document is empty");
    StoryReader reader(pkg, *main.xml, sink, *defs);
    doc.main = reader.ReadBody(body);
  }
  for (bool endnotes : {false, true}) {
    Optional(pkg, rels, endnotes ? "endnotes" : "footnotes", limits, sink, [&](XmlPart& x) {
      StoryReader reader(pkg, x, sink, *defs);
      (endnotes ? doc.endnotes : doc.footnotes) = reader.ReadNotes(x.doc.document_element(), endnotes);
    });
  }

  Optional(pkg, rels, "comments", limits, sink, [&](XmlPart& x) {
    StoryReader reader(pkg, x, sink, *defs);
    bool read = false;
    Optional(pkg, rels, "commentsExtended", limits, sink, [&](XmlPart& e) {
      defs->comments = ReadComments(x.doc.document_element(), e.doc.document_element(), reader, sink, x.name);
      read = true;
    });
    if (!read) defs->comments = ReadComments(x.doc.document_element(), pugi::xml_node(), reader, sink, x.name);
  });

  ReadHeadersFooters(pkg, *defs, limits, sink, doc);
  ReadDocProps(pkg, *defs, limits, sink);
  doc.defs = std::move(defs);
  return doc;
}

}  // namespace

ReadResult ReadDocxBytes(std::string_view bytes, const std::string& name, const ReadLimits& limits) {
  ReadResult result;
  DiagnosticSink sink;
  try {
    result.document = Read(bytes, limits, sink);
  } catch (const InputError& e) {
    result.error = ReadError{name, e.part, e.what()};
  } catch (const std::bad_alloc&) {
    result.error = ReadError{name, "", "out of memory while reading"};
  } catch (const std::exception& e) {
    result.error = ReadError{name, "", std::string("cannot be read: ") + e.what()};
  }
  result.diagnostics = sink.Take();
  return result;
}

ReadResult ReadDocx(const std::string& path, const ReadLimits& limits) {
  ReadResult result;
  auto fail = [&](std::string message) {
    result.error = ReadError{path, "", std::move(message)};
    return result;
  };
  // Opened without waiting (a FIFO would block the open until a writer came) and checked on the
  // descriptor, so that what is read is what was checked: a regular file, not a device or a pipe.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    return fail(std::strerror(e));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file");
  }
  if (static_cast<std::uint64_t>(st.st_size) > limits.max_total_uncompressed) {
    ::close(fd);
    return fail("file too large");
  }
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  bool failed = false;
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
    if (bytes.size() > limits.max_total_uncompressed) break;
  }
  ::close(fd);
  if (failed) return fail("read error");
  return ReadDocxBytes(bytes, path, limits);
}

}  // namespace engine::ooxml
