#include "engine/ooxml/docx_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string_view>

#include "engine/common/jobs.h"
#include "engine/ooxml/body_pieces.h"
#include "engine/ooxml/package.h"
#include "engine/ooxml/parts_ahead.h"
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

// What parsing `xml` passed over, reported.
void Reported(const XmlPart& xml, DiagnosticSink& sink) {
  if (xml.dropped_characters > 0)
    sink.Add(xml.name, "characters that XML does not allow (control characters, lone surrogates) dropped");
}

// A part parsed, with what its parsing passed over reported.
std::unique_ptr<XmlPart> Parse(std::string bytes, const std::string& part, const ReadLimits& limits,
                               DiagnosticSink& sink) {
  auto xml = ParseXml(std::move(bytes), part, limits);
  Reported(*xml, sink);
  return xml;
}

// An optional definitions part: read it when its relationship is there; a broken one is
// reported and left out.
template <typename Fn>
void Optional(Package& pkg, const std::vector<Relationship>& rels, std::string_view kind, PartsAhead& ahead,
              DiagnosticSink& sink, Fn&& fn) {
  for (const auto& r : rels) {
    if (r.external || RelationshipKind(r.type) != kind) continue;
    if (r.target.empty() || !pkg.Has(r.target)) {
      sink.Add(r.target.empty() ? std::string(kind) : r.target, std::string(kind) + " part named but missing");
      return;
    }
    try {
      std::unique_ptr<XmlPart> xml = ahead.Take(r.target);
      Reported(*xml, sink);
      fn(*xml);
    } catch (const InputError& e) {
      if (IsZipBomb(e)) throw;
      sink.Add(e.part.empty() ? r.target : e.part, std::string(kind) + " part ignored: " + e.what());
    }
    return;
  }
}

// The parts that Optional reads, in the order it reads them.
std::vector<std::string> PartsRead(Package& pkg, const std::vector<Relationship>& rels) {
  std::vector<std::string> out;
  for (std::string_view kind : {"styles", "numbering", "theme", "settings", "fontTable", "footnotes", "endnotes",
                                "comments", "commentsExtended"}) {
    for (const auto& r : rels) {
      if (r.external || RelationshipKind(r.type) != kind) continue;
      if (!r.target.empty() && pkg.Has(r.target)) out.push_back(r.target);
      break;
    }
  }
  return out;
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

// The main part's root checked: a word-processing document.
void CheckRoot(const XmlPart& main) {
  pugi::xml_node root = main.doc.document_element();
  if (std::strcmp(root.name(), "w:document") != 0)
    throw InputError(main.name, std::string("the main part holds <") + root.name() + ">, not a word-processing document");
}

// Styles, numbering, theme, settings and the font table the main part's relationships name.
std::shared_ptr<Definitions> ReadDefinitions(Package& pkg, const std::vector<Relationship>& rels,
                                             PartsAhead& ahead, DiagnosticSink& sink) {
  auto defs = std::make_shared<Definitions>();
  Optional(pkg, rels, "styles", ahead, sink, [&](XmlPart& x) {
    defs->styles = ParseStyles(x.doc.document_element());
    for (const std::string& id : defs->styles.InheritanceCycleClosers()) {
      defs->styles.styles.at(id).based_on.reset();
      sink.Add(x.name, "style " + id + " inherits from itself through w:basedOn: the cycle is cut there");
    }
  });
  Optional(pkg, rels, "numbering", ahead, sink,
           [&](XmlPart& x) { defs->numbering = ParseNumbering(x.doc.document_element()); });
  Optional(pkg, rels, "theme", ahead, sink, [&](XmlPart& x) { defs->theme = ParseTheme(x.doc.document_element()); });
  Optional(pkg, rels, "settings", ahead, sink,
           [&](XmlPart& x) { defs->settings = ParseSettings(x.doc.document_element()); });
  Optional(pkg, rels, "fontTable", ahead, sink, [&](XmlPart& x) {
    defs->font_table_xml = ToXml(x.doc.document_element());
    defs->embedded_fonts = ReadEmbeddedFonts(pkg, x, sink);
  });
  return defs;
}

// The body of the main part in its pieces, each walked on its own as it is parsed and joined
// in order once the next is there (the last one holds the body's w:sectPr); a piece whose walk
// cannot be joined (a field or range open across its cut) is walked again in place. Read whole
// when a piece does not parse or the markup turns out unusual: then what the pieces gave is
// given up, their diagnostics with it.
Story ReadBodyInPieces(Package& pkg, std::unique_ptr<BodyPieceReader>& pieces, const XmlPart& head,
                       const ReadLimits& limits, DiagnosticSink& sink, Definitions& defs) {
  DiagnosticSink walked;
  const std::uint64_t counted = pkg.ModelCounted();
  StoryReader reader(pkg, head, walked, defs);
  reader.BeginBody();
  BodyPieceReader::Piece piece;
  try {
    // The pieces' threads walk with the reader: they are stopped before it goes.
    pieces->WalkWith([&reader](const pugi::xml_node& body, bool last) { return reader.WalkPiece(body, last); });
    piece = pieces->Next();
    bool dropped = head.dropped_characters > 0;
    while (piece.xml) {
      BodyPieceReader::Piece next = pieces->Next();
      if (next.whole) {
        piece = std::move(next);
        break;
      }
      // Reported once for the part, as when it is parsed whole.
      if (piece.xml->dropped_characters > 0 && !dropped) Reported(*piece.xml, walked);
      dropped = dropped || piece.xml->dropped_characters > 0;
      const bool last = !next.xml;
      if (!piece.walked || !reader.JoinPiece(*piece.walked, last))
        reader.BodyPiece(piece.xml->doc.document_element().child("w:body"), last);
      piece = std::move(next);
    }
  } catch (...) {
    pieces.reset();
    throw;
  }
  pieces.reset();
  if (!piece.whole) {
    sink.Merge(std::move(walked));
    return reader.EndBody();
  }
  // The fault is reported as the whole part shows it (its line and column). Should the whole
  // part parse after all, the cut was at fault: read it whole.
  pkg.SetModelCounted(counted);
  std::unique_ptr<XmlPart> whole = Parse(pkg.Read(head.name), head.name, limits, sink);
  StoryReader again(pkg, *whole, sink, defs);
  return again.ReadBody(whole->doc.document_element().child("w:body"));
}

// The headers and footers the sections name, as stories for the layout (the parts themselves
// are kept for writing).
void ReadHeadersFooters(Package& pkg, Definitions& defs, const ReadLimits& limits, DiagnosticSink& sink,
                        Document& doc) {
  std::vector<std::pair<const std::string*, const PartData*>> parts;
  for (const auto& [name, part] : defs.kept_parts)
    if (part.content_type.ends_with("wordprocessingml.header+xml") || part.content_type.ends_with("wordprocessingml.footer+xml"))
      parts.emplace_back(&name, &part);
  // Parsed side by side, read in order.
  std::vector<std::unique_ptr<XmlPart>> parsed(parts.size());
  std::vector<std::exception_ptr> failed(parts.size());
  engine::ParallelFor(parts.size(), [&](std::size_t i) {
    try {
      parsed[i] = ParseXml(parts[i].second->bytes, *parts[i].first, limits);
    } catch (const InputError&) {
      failed[i] = std::current_exception();
    }
  });
  for (std::size_t i = 0; i < parts.size(); ++i) {
    try {
      if (failed[i]) std::rethrow_exception(failed[i]);
      const XmlPart& x = *parsed[i];
      Reported(x, sink);
      StoryReader reader(pkg, x, sink, defs);
      doc.headers_footers[*parts[i].first] = reader.ReadHeaderFooter(x.doc.document_element());
    } catch (const InputError& e) {
      sink.Add(e.part, std::string("header or footer not laid out: ") + e.what());
    }
    parsed[i].reset();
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
  const std::string main_name = pkg.MainPart();
  // A long main part is inflated and parsed in pieces from here on, beside the reading of the
  // definitions; a short one, or one whose markup is unusual, is parsed whole.
  auto pieces = std::make_unique<BodyPieceReader>(pkg, main_name, limits);
  std::unique_ptr<XmlPart> main = pieces->Head();
  if (main) {
    Reported(*main, sink);
  } else {
    pieces.reset();
    main = Parse(pkg.Read(main_name), main_name, limits, sink);
  }
  CheckRoot(*main);
  auto rels = pkg.Relationships(main_name);
  PartsAhead ahead(pkg, PartsRead(pkg, rels), limits);
  std::shared_ptr<Definitions> defs = ReadDefinitions(pkg, rels, ahead, sink);

  Document doc;
  if (pieces) {
    doc.main = ReadBodyInPieces(pkg, pieces, *main, limits, sink, *defs);
  } else {
    pugi::xml_node body = main->doc.document_element().child("w:body");
    if (!body) sink.Add(main_name, "no w:body: the document is empty");
    StoryReader reader(pkg, *main, sink, *defs);
    doc.main = reader.ReadBody(body);
  }
  pieces.reset();
  main.reset();
  for (bool endnotes : {false, true}) {
    Optional(pkg, rels, endnotes ? "endnotes" : "footnotes", ahead, sink, [&](XmlPart& x) {
      StoryReader reader(pkg, x, sink, *defs);
      (endnotes ? doc.endnotes : doc.footnotes) = reader.ReadNotes(x.doc.document_element(), endnotes);
    });
  }

  Optional(pkg, rels, "comments", ahead, sink, [&](XmlPart& x) {
    StoryReader reader(pkg, x, sink, *defs);
    bool read = false;
    Optional(pkg, rels, "commentsExtended", ahead, sink, [&](XmlPart& e) {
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
