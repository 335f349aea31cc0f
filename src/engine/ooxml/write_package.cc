#include "engine/ooxml/write_package.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <set>
#include <stdexcept>

#include "engine/ooxml/write_xml.h"
#include "engine/ooxml/xml_chars.h"

namespace engine::ooxml {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string TypeForExtension(const std::string& ext) {
  static const std::map<std::string, std::string> k = {
      {"png", "image/png"},         {"jpg", "image/jpeg"},   {"jpeg", "image/jpeg"},  {"gif", "image/gif"},
      {"bmp", "image/bmp"},         {"tif", "image/tiff"},   {"tiff", "image/tiff"},  {"emf", "image/x-emf"},
      {"wmf", "image/x-wmf"},       {"svg", "image/svg+xml"}, {"wdp", "image/vnd.ms-photo"},
      {"bin", "application/vnd.openxmlformats-officedocument.oleObject"},
      {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"}};
  auto it = k.find(ext);
  return it == k.end() ? "application/octet-stream" : it->second;
}

}  // namespace

std::string PartRels::Add(std::string_view kind, std::string_view target, bool external) {
  Rel r;
  r.id = "rId" + std::to_string(rels_.size() + 1);
  r.type = kind.find("://") == std::string_view::npos ? std::string(kRelBase) + std::string(kind) : std::string(kind);
  r.target = std::string(target);
  r.external = external;
  rels_.push_back(std::move(r));
  return rels_.back().id;
}

std::string PartRels::Xml() const {
  std::string s;
  XmlWriter w(s);
  w.Declaration();
  w.Open("Relationships").Attr("xmlns", "http://schemas.openxmlformats.org/package/2006/relationships");
  for (const Rel& r : rels_) {
    w.Open("Relationship").Attr("Id", r.id).Attr("Type", r.type).Attr("Target", r.target);
    if (r.external) w.Attr("TargetMode", "External");
    w.Close("Relationship");
  }
  w.Close("Relationships");
  return s;
}

std::string OutParts::Place(std::string name, std::string content_type, std::string bytes) {
  if (!name.empty() && name.front() == '/') name.erase(0, 1);
  std::string candidate = name;
  for (int n = 2;; ++n) {
    auto it = index_.find(Lower(candidate));
    if (it == index_.end()) break;
    if (parts_[it->second].bytes == bytes) return parts_[it->second].name;
    std::size_t slash = name.rfind('/');
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = name.size();
    candidate = name.substr(0, dot) + "_" + std::to_string(n) + name.substr(dot);
  }
  index_.emplace(Lower(candidate), parts_.size());
  parts_.push_back({candidate, std::move(content_type), std::move(bytes)});
  return candidate;
}

const OutPart* OutParts::Find(std::string_view name) const {
  auto it = index_.find(Lower(name));
  return it == index_.end() ? nullptr : &parts_[it->second];
}

std::string OutParts::ContentTypesXml() const {
  std::string s;
  XmlWriter w(s);
  w.Declaration();
  w.Open("Types").Attr("xmlns", "http://schemas.openxmlformats.org/package/2006/content-types");
  w.Open("Default")
      .Attr("Extension", "rels")
      .Attr("ContentType", "application/vnd.openxmlformats-package.relationships+xml")
      .Close("Default");
  w.Open("Default").Attr("Extension", "xml").Attr("ContentType", "application/xml").Close("Default");
  // A part that came without a content type gets one from its extension: an untyped part makes
  // the package invalid.
  std::set<std::string> defaults = {"rels", "xml"};
  for (const OutPart& p : parts_) {
    if (!p.content_type.empty()) continue;
    std::size_t dot = p.name.rfind('.');
    std::size_t slash = p.name.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) continue;
    std::string ext = Lower(p.name.substr(dot + 1));
    if (!defaults.insert(ext).second) continue;
    w.Open("Default").Attr("Extension", ext).Attr("ContentType", TypeForExtension(ext)).Close("Default");
  }
  for (const OutPart& p : parts_) {
    if (p.content_type.empty()) continue;
    w.Open("Override").Attr("PartName", "/" + p.name).Attr("ContentType", p.content_type).Close("Override");
  }
  w.Close("Types");
  return s;
}

std::string RelativeTarget(std::string_view source_part, std::string_view target_part) {
  if (!target_part.empty() && target_part.front() == '/') target_part.remove_prefix(1);
  std::size_t slash = source_part.rfind('/');
  std::string_view folder = slash == std::string_view::npos ? std::string_view() : source_part.substr(0, slash + 1);
  if (!folder.empty() && target_part.substr(0, folder.size()) == folder) return std::string(target_part.substr(folder.size()));
  return "/" + std::string(target_part);
}

std::string ZipParts(const std::vector<OutPart>& parts, int level) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!out) throw std::runtime_error(std::string("zip: ") + zip_error_strerror(&error));
  zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &error);
  if (!za) {
    zip_source_free(out);
    throw std::runtime_error(std::string("zip: ") + zip_error_strerror(&error));
  }
  zip_source_keep(out);
  auto fail = [&](const std::string& what) {
    std::string msg = "zip: " + what + ": " + zip_strerror(za);
    zip_discard(za);
    zip_source_free(out);
    throw std::runtime_error(msg);
  };
  // An XML part is written as XML whatever it carries from the file it came from (kept parts,
  // properties kept as read): what is not UTF-8 or not an XML character does not go out.
  std::deque<std::string> mended;
  for (const OutPart& p : parts) {
    const std::string* bytes = &p.bytes;
    if ((p.name.ends_with(".xml") || p.name.ends_with(".rels")) && !IsValidXmlText(p.bytes)) {
      bytes = &mended.emplace_back(p.bytes);
      MakeValidXmlText(mended.back());
    }
    zip_source_t* src = zip_source_buffer(za, bytes->data(), bytes->size(), 0);
    if (!src) fail(p.name);
    zip_int64_t idx = zip_file_add(za, p.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (idx < 0) {
      zip_source_free(src);
      fail(p.name);
    }
    if (zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, static_cast<zip_uint32_t>(level)) < 0)
      fail(p.name);
    // The zip's own timestamps would make two writes of one document differ.
    zip_file_set_mtime(za, static_cast<zip_uint64_t>(idx), 315532800 + 86400, 0);
  }
  if (zip_close(za) < 0) fail("closing");
  std::string bytes;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_stat(out, &st) < 0 || zip_source_open(out) < 0) {
    zip_source_free(out);
    throw std::runtime_error("zip: cannot read back the archive");
  }
  bytes.resize(st.size);
  zip_int64_t got = zip_source_read(out, bytes.data(), st.size);
  zip_source_close(out);
  zip_source_free(out);
  if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) throw std::runtime_error("zip: cannot read back the archive");
  return bytes;
}

}  // namespace engine::ooxml
