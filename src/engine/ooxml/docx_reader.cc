#include "engine/ooxml/docx_reader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/ooxml/package.h"
#include "engine/ooxml/read_document.h"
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

bool IsBomb(const InputError& e) { return std::strncmp(e.what(), "zip bomb", 8) == 0; }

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
      auto xml = ParseXml(pkg.Read(r.target), r.target, limits);
      fn(*xml);
    } catch (const InputError& e) {
      if (IsBomb(e)) throw;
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
      if (IsBomb(e)) throw;
      sink.Add(r.target, std::string("part ignored: ") + e.what());
    }
  }
  return {};
}

Document Read(std::string_view bytes, const ReadLimits& limits, DiagnosticSink& sink) {
  Package pkg(bytes, limits);
  std::string main = pkg.MainPart();
  auto xml = ParseXml(pkg.Read(main), main, limits);
  pugi::xml_node root = xml->doc.document_element();
  if (std::strcmp(root.name(), "w:document") != 0)
    throw InputError(main, std::string("the main part holds <") + root.name() + ">, not a word-processing document");

  auto defs = std::make_shared<Definitions>();
  auto rels = pkg.Relationships(main);
  Optional(pkg, rels, "styles", limits, sink, [&](XmlPart& x) { defs->styles = ParseStyles(x.doc.document_element()); });
  Optional(pkg, rels, "numbering", limits, sink,
           [&](XmlPart& x) { defs->numbering = ParseNumbering(x.doc.document_element()); });
  Optional(pkg, rels, "theme", limits, sink, [&](XmlPart& x) { defs->theme = ParseTheme(x.doc.document_element()); });
  Optional(pkg, rels, "settings", limits, sink,
           [&](XmlPart& x) { defs->settings = ParseSettings(x.doc.document_element()); });
  Optional(pkg, rels, "fontTable", limits, sink, [&](XmlPart& x) { defs->font_table_xml = ToXml(x.doc.document_element()); });

  Document doc;
  pugi::xml_node body = root.child("w:body");
  if (!body) sink.Add(main, "no w:body: the document is empty");
  {
    StoryReader reader(pkg, *xml, sink, *defs);
    doc.main = reader.ReadBody(body);
  }
  for (bool endnotes : {false, true}) {
    Optional(pkg, rels, endnotes ? "endnotes" : "footnotes", limits, sink, [&](XmlPart& x) {
      StoryReader reader(pkg, x, sink, *defs);
      (endnotes ? doc.endnotes : doc.footnotes) = reader.ReadNotes(x.doc.document_element(), endnotes);
    });
  }

  auto pkg_rels = pkg.Relationships("/");
  defs->core_xml = PackageText(pkg, pkg_rels, "core-properties", sink);
  if (defs->core_xml.empty()) defs->core_xml = PackageText(pkg, pkg_rels, "metadata/core-properties", sink);
  defs->app_xml = PackageText(pkg, pkg_rels, "extended-properties", sink);
  if (!defs->app_xml.empty()) {
    try {
      auto app = ParseXml(defs->app_xml, "/docProps/app.xml", limits);
      pugi::xml_node props = app->doc.document_element();
      defs->app_name = props.child("Application").child_value();
      defs->app_pages = Int(props.child("Pages").child_value()).value_or(0);
    } catch (const InputError& e) {
      sink.Add(e.part, std::string("extended properties ignored: ") + e.what());
    }
  }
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
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    result.error = ReadError{path, "", std::strerror(errno)};
    return result;
  }
  if (S_ISDIR(st.st_mode)) {
    result.error = ReadError{path, "", "is a directory"};
    return result;
  }
  if (static_cast<std::uint64_t>(st.st_size) > limits.max_total_uncompressed) {
    result.error = ReadError{path, "", "file too large"};
    return result;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    result.error = ReadError{path, "", std::strerror(errno)};
    return result;
  }
  std::string bytes;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    bytes.append(buf, n);
    if (bytes.size() > limits.max_total_uncompressed) break;
  }
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    result.error = ReadError{path, "", "read error"};
    return result;
  }
  return ReadDocxBytes(bytes, path, limits);
}

}  // namespace engine::ooxml
