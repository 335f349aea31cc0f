#include "engine/odf/odf_reader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/odf/read_styles.h"
#include "engine/odf/read_text.h"
#include "engine/odf/read_xml.h"
#include "engine/ooxml/package.h"
#include "engine/ooxml/read_document.h"

namespace engine::odf {

using namespace engine::model;
using ooxml::InputError;

namespace {

constexpr std::string_view kTextMime = "application/vnd.oasis.opendocument.text";
constexpr std::string_view kTemplateMime = "application/vnd.oasis.opendocument.text-template";

bool IsZip(std::string_view bytes) { return bytes.size() >= 4 && bytes.substr(0, 2) == "PK"; }

// The stored "mimetype" entry at the start of a package, read from the local header.
std::string_view LeadingMimetype(std::string_view bytes) {
  if (bytes.size() < 38 || bytes.substr(0, 4) != std::string_view("PK\3\4", 4)) return {};
  auto u16 = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
  };
  const std::size_t name_len = u16(26), extra_len = u16(28);
  if (bytes.substr(30, name_len) != "mimetype" || u16(8) != 0) return {};
  const std::size_t size = u16(18) | u16(20) << 16;
  const std::size_t at = 30 + name_len + extra_len;
  if (at + size > bytes.size() || size > 200) return {};
  return bytes.substr(at, size);
}

bool LooksLikeFlat(std::string_view bytes) {
  std::string_view head = bytes.substr(0, 4096);
  return head.find("<office:document") != std::string_view::npos &&
         head.find("urn:oasis:names:tc:opendocument:xmlns:office:1.0") != std::string_view::npos;
}

// The parts a document is made of: the package's content.xml and styles.xml, or the one
// office:document of a flat file standing for both.
struct Parts {
  std::unique_ptr<OdfXml> content, styles;
  std::string content_name = "content.xml", styles_name = "styles.xml";
  pugi::xml_node content_root, styles_root;
};

// A part parsed (`part` empty: the flat file), with the characters it lost reported.
std::unique_ptr<OdfXml> Parse(std::string bytes, const std::string& part, const ReadLimits& limits,
                              ooxml::DiagnosticSink& sink) {
  auto xml = ParseOdfXml(std::move(bytes), part, limits);
  if (xml->dropped_characters > 0)
    sink.Add(part.empty() ? "office:document" : part,
             "characters that XML does not allow (control characters, lone surrogates) dropped");
  return xml;
}

void CheckMimetype(std::string_view type) {
  if (type == kTextMime || type == kTemplateMime) return;
  if (type.starts_with("application/vnd.oasis.opendocument."))
    throw InputError("mimetype", "an OpenDocument " + std::string(type.substr(35)) + ", not a text document");
  throw InputError("mimetype", "names " + (type.empty() ? std::string("no type") : std::string(type)) +
                                   ", not an OpenDocument text document");
}

// A packaged document (.odt): its type checked, refused when encrypted, its content part and
// (if it reads) its styles part parsed.
void ReadPackageParts(ooxml::Package& pkg, const ReadLimits& limits, ooxml::DiagnosticSink& sink, Parts& parts) {
  if (pkg.Has("/mimetype")) {
    std::string type = pkg.Read("/mimetype");
    while (!type.empty() && (type.back() == '\n' || type.back() == '\r' || type.back() == ' ')) type.pop_back();
    CheckMimetype(type);
  } else {
    sink.Add("mimetype", "no mimetype entry: read as an OpenDocument text");
  }
  if (pkg.Has("/META-INF/manifest.xml")) {
    std::string manifest = pkg.Read("/META-INF/manifest.xml");
    if (manifest.find("encryption-data") != std::string::npos)
      throw InputError("", "the document is password-protected (encrypted); remove the password and save it again");
  }
  if (!pkg.Has("/content.xml")) throw InputError("", "no content.xml (not an OpenDocument package)");
  parts.content = Parse(pkg.Read("/content.xml"), "content.xml", limits, sink);
  if (pkg.Has("/styles.xml")) {
    try {
      parts.styles = Parse(pkg.Read("/styles.xml"), "styles.xml", limits, sink);
    } catch (const InputError& e) {
      if (ooxml::IsZipBomb(e)) throw;
      sink.Add("styles.xml", std::string("styles part ignored: ") + e.what());
    }
  }
  parts.content_root = parts.content->doc.document_element();
  if (std::strcmp(parts.content_root.name(), "office:document-content") != 0)
    throw InputError("content.xml", std::string("holds <") + parts.content_root.name() + ">, not office:document-content");
  if (parts.styles) parts.styles_root = parts.styles->doc.document_element();
}

// A flat document (.fodt): one XML file holding content and styles alike.
void ReadFlatParts(std::string_view bytes, const ReadLimits& limits, ooxml::DiagnosticSink& sink, Parts& parts) {
  parts.content = Parse(std::string(bytes), "", limits, sink);
  parts.content_name = parts.styles_name = "";
  parts.content_root = parts.styles_root = parts.content->doc.document_element();
  if (std::strcmp(parts.content_root.name(), "office:document") != 0)
    throw InputError("", std::string("the root is <") + parts.content_root.name() + ">, not an OpenDocument office:document");
  CheckMimetype(parts.content_root.attribute("office:mimetype").value());
}

// The body's office:text; an error naming what the body holds instead (a spreadsheet, say).
pugi::xml_node OfficeText(const Parts& parts) {
  pugi::xml_node office_text = parts.content_root.child("office:body").child("office:text");
  if (office_text) return office_text;
  pugi::xml_node body = parts.content_root.child("office:body");
  pugi::xml_node kind = body.first_child();
  while (kind && kind.type() != pugi::node_element) kind = kind.next_sibling();
  throw InputError(parts.content_name, kind ? std::string("the body holds <") + kind.name() + ">, not office:text"
                                            : std::string("no office:text in the body"));
}

void LoadStyles(StyleTable& styles, const Parts& parts) {
  if (parts.styles_root == parts.content_root) {
    styles.LoadFlat(parts.content_root);
  } else {
    if (parts.styles_root) styles.Load(parts.styles_root, Scope::Styles);
    styles.Load(parts.content_root, Scope::Content);
  }
}

// The displayed headers and footers of every master page, keyed "odf:MASTER:header" and so on.
void ReadHeadersFooters(const StyleTable& styles, const std::string& styles_part, TextContext& ctx, Document& doc) {
  for (const auto& mp : styles.MasterPages()) {
    for (pugi::xml_node n = mp.node.first_child(); n; n = n.next_sibling()) {
      std::string_view name = n.name();
      if (!name.starts_with("style:header") && !name.starts_with("style:footer")) continue;
      if (std::strcmp(n.attribute("style:display").value(), "false") == 0) continue;
      doc.headers_footers["odf:" + mp.name + ":" + std::string(name.substr(6))] = ReadHeaderFooter(n, styles_part, ctx);
    }
  }
}

Document Read(std::string_view bytes, const ReadLimits& limits, ooxml::DiagnosticSink& sink) {
  Parts parts;
  std::unique_ptr<ooxml::Package> pkg;
  if (IsZip(bytes)) {
    pkg = std::make_unique<ooxml::Package>(bytes, limits);
    ReadPackageParts(*pkg, limits, sink, parts);
  } else {
    ReadFlatParts(bytes, limits, sink, parts);
  }
  const pugi::xml_node office_text = OfficeText(parts);
  StyleTable styles;
  LoadStyles(styles, parts);

  Document doc;
  auto defs = std::make_shared<Definitions>();
  ooxml::ModelBudget model(limits, bytes.size());
  TextContext ctx{styles, sink, doc, model, {}, {}};
  ctx.file = [&](const std::string& name) -> std::optional<std::string> {
    if (!pkg || !pkg->Has("/" + name)) return std::nullopt;
    try {
      return pkg->Read("/" + name);
    } catch (const InputError& e) {
      if (ooxml::IsZipBomb(e)) throw;
      sink.Add(name, std::string("picture passed over: ") + e.what());
      return std::nullopt;
    }
  };
  // Diagnostics name the part, or in a flat document the element, they come from.
  const std::string text_part = parts.content_name.empty() ? "office:body" : parts.content_name;
  const std::string styles_part = parts.styles_name.empty() ? "office:master-styles" : parts.styles_name;
  ReadTrackedChanges(office_text.child("text:tracked-changes"), text_part, ctx);
  doc.main = ReadBody(office_text, text_part, ctx);
  ReadHeadersFooters(styles, styles_part, ctx, doc);
  styles.Fill(*defs);
  defs->settings.track_revisions =
      std::strcmp(office_text.child("text:tracked-changes").attribute("text:track-changes").value(), "true") == 0;
  defs->app_name = "OpenDocument";
  doc.defs = std::move(defs);
  return doc;
}

}  // namespace

bool LooksLikeOdf(std::string_view bytes) {
  if (IsZip(bytes)) return LeadingMimetype(bytes).starts_with("application/vnd.oasis.opendocument.");
  std::size_t i = 0;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == '\t')) ++i;
  return bytes.substr(i, 1) == "<" && LooksLikeFlat(bytes);
}

ReadResult ReadOdfBytes(std::string_view bytes, const std::string& name, const ReadLimits& limits) {
  ReadResult result;
  ooxml::DiagnosticSink sink;
  try {
    if (!IsZip(bytes) && !LooksLikeFlat(bytes)) {
      std::string_view head = bytes.substr(0, 64);
      throw InputError("", bytes.empty() ? "the file is empty"
                           : head.find('<') != std::string_view::npos
                               ? "not an OpenDocument file (XML without an office:document root)"
                               : "not an OpenDocument file (neither a zip package nor flat XML)");
    }
    result.document = Read(bytes, limits, sink);
  } catch (const InputError& e) {
    result.error = ooxml::ReadError{name, e.part, e.what()};
  } catch (const std::bad_alloc&) {
    result.error = ooxml::ReadError{name, "", "out of memory while reading"};
  } catch (const std::exception& e) {
    result.error = ooxml::ReadError{name, "", std::string("cannot be read: ") + e.what()};
  }
  result.diagnostics = sink.Take();
  return result;
}

ReadResult ReadOdf(const std::string& path, const ReadLimits& limits) {
  ReadResult result;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    result.error = ooxml::ReadError{path, "", std::strerror(errno)};
    return result;
  }
  if (S_ISDIR(st.st_mode)) {
    result.error = ooxml::ReadError{path, "", "is a directory"};
    return result;
  }
  if (static_cast<std::uint64_t>(st.st_size) > limits.max_total_uncompressed) {
    result.error = ooxml::ReadError{path, "", "file too large"};
    return result;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    result.error = ooxml::ReadError{path, "", std::strerror(errno)};
    return result;
  }
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    bytes.append(buf, n);
    if (bytes.size() > limits.max_total_uncompressed) break;
  }
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    result.error = ooxml::ReadError{path, "", "read error"};
    return result;
  }
  return ReadOdfBytes(bytes, path, limits);
}

}  // namespace engine::odf
