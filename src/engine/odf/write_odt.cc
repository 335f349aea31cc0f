/*
 * Builds an OpenDocument text package from a document and returns it as named parts, as zip bytes
 * or as a file on disk. BuildOdtParts names the master pages first, then writes the body with one
 * pool of automatic styles and the headers and footers with another. Only after that does it put
 * the XML parts together, because the pools, the fonts, the change list and the pictures fill up
 * while the stories are being written. Zip packs the parts in list order, and WriteOdt turns
 * exceptions from the build into an error value.
 */
#include "engine/odf/odf_writer.h"

#include <zip.h>

#include <memory>
#include <set>
#include <stdexcept>

#include "engine/common/atomic_file.h"
#include "engine/odf/write_props.h"
#include "engine/odf/write_text.h"

namespace engine::odf {

using namespace engine::model;

namespace {

constexpr const char* kNamespaces =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " xmlns:xlink=\"http://www.w3.org/1999/xlink\""
    " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
    " xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\""
    " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
    " xmlns:mirabend=\"urn:x-mirabend:odf:1\""
    " office:version=\"1.3\"";

// Names come out sorted and once each, since they arrive in a set. A family name with a space is
// put in single quotes, so Times New Roman becomes 'Times New Roman' while Arial stays bare;
// style:name keeps the plain name, which is what style:font-name refers to.
std::string FontDecls(const std::set<std::string>& fonts) {
  std::string x = "<office:font-face-decls>";
  for (const auto& f : fonts)
    x += "<style:font-face style:name=\"" + Esc(f) + "\" svg:font-family=\"" + Esc(f.find(' ') != std::string::npos ? "'" + f + "'" : f) + "\"/>";
  return x + "</office:font-face-decls>";
}

// The page layout of a section: the page margin is where a header begins, the header's height
// and spacing take the rest of the distance to the body.
std::string PageLayout(const std::string& name, const SectionProps& s) {
  // With a top margin of 1440 twips and a header at 720, the page margin becomes 36pt and the
  // header's minimum height another 36pt, so the body still starts at 72pt. Without a header the
  // page margin is the full 72pt. A header set lower than the body's margin gives a height of 0,
  // not a negative one.
  const bool header = !s.headers.empty(), footer = !s.footers.empty();
  std::string x = "<style:page-layout style:name=\"" + name + "\"><style:page-layout-properties fo:page-width=\"" +
                  Points(s.page_width) + "\" fo:page-height=\"" + Points(s.page_height) + "\" style:print-orientation=\"" +
                  (s.landscape ? "landscape" : "portrait") + "\" fo:margin-top=\"" +
                  Points(header ? s.margin_header : s.margin_top) + "\" fo:margin-bottom=\"" +
                  Points(footer ? s.margin_footer : s.margin_bottom) + "\" fo:margin-left=\"" + Points(s.margin_left) +
                  "\" fo:margin-right=\"" + Points(s.margin_right) + "\">";
  if (s.columns > 1)
    x += "<style:columns fo:column-count=\"" + std::to_string(s.columns) + "\" fo:column-gap=\"" + Points(s.column_space) + "\"/>";
  x += "</style:page-layout-properties><style:header-style>";
  if (header)
    x += "<style:header-footer-properties fo:min-height=\"" + Points(std::max(0, s.margin_top - s.margin_header)) +
         "\" fo:margin-bottom=\"0pt\"/>";
  x += "</style:header-style><style:footer-style>";
  if (footer)
    x += "<style:header-footer-properties fo:min-height=\"" + Points(std::max(0, s.margin_bottom - s.margin_footer)) +
         "\" fo:margin-top=\"0pt\"/>";
  return x + "</style:footer-style></style:page-layout>";
}

// The master page name a section had when it was read from ODF ("odf:NAME:header"), or "".
std::string OdfMasterName(const SectionProps& s) {
  for (const auto* refs : {&s.headers, &s.footers})
    for (const auto& r : *refs)
      if (r.part.starts_with("odf:")) {
        // The search starts after "odf:", so "odf:Landscape:header" finds the colon at 13 and
        // yields the nine letters from 4. A part with no second colon is passed over and the next
        // reference is tried.
        const std::size_t colon = r.part.find(':', 4);
        if (colon != std::string::npos) return r.part.substr(4, colon - 4);
      }
  return {};
}

// Packs the parts, in their order, into a zip archive held in memory. The part bytes are not
// copied, and libzip reads them only in zip_close, so `parts` must stay alive and unchanged until
// then.
std::string Zip(const std::vector<std::pair<std::string, std::string>>& parts, int level) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!src) throw std::runtime_error("zip: cannot make a buffer");
  zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &error);
  if (!z) {
    zip_source_free(src);
    throw std::runtime_error("zip: cannot open the buffer");
  }
  // zip_close and zip_discard both give up the archive's hold on the source. This extra reference
  // keeps the buffer readable afterwards, and is the one released by the later zip_source_free
  // calls on `src`.
  zip_source_keep(src);
  for (const auto& [name, bytes] : parts) {
    zip_source_t* data = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
    const zip_int64_t idx = data ? zip_file_add(z, name.c_str(), data, ZIP_FL_ENC_UTF_8) : -1;
    if (idx < 0) {
      // The archive takes over `data` only when adding succeeds, so after a failure it still has
      // to be freed here.
      if (data) zip_source_free(data);
      zip_discard(z);
      zip_source_free(src);
      throw std::runtime_error("zip: cannot add " + name);
    }
    // The mimetype comes first and uncompressed, so that its bytes name the type at a fixed offset.
    if (name == "mimetype") zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), ZIP_CM_STORE, 0);
    else zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, static_cast<zip_uint32_t>(level));
  }
  // A failed zip_close leaves the archive open, so it has to be discarded.
  if (zip_close(z) != 0) {
    zip_discard(z);
    zip_source_free(src);
    throw std::runtime_error("zip: cannot write the package");
  }
  std::string out;
  if (zip_source_open(src) == 0) {
    zip_source_seek(src, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(src);
    zip_source_seek(src, 0, SEEK_SET);
    out.resize(static_cast<std::size_t>(std::max<zip_int64_t>(size, 0)));
    // A short read empties the result, so that it meets the same check below as a source that
    // could not be opened or has no bytes.
    if (size > 0 && zip_source_read(src, out.data(), static_cast<zip_uint64_t>(size)) != size) out.clear();
    zip_source_close(src);
  }
  zip_source_free(src);
  if (out.empty()) throw std::runtime_error("zip: the package came out empty");
  return out;
}

// A master page's name and the section it lays out.
using Masters = std::vector<std::pair<std::string, const SectionProps*>>;

// One master page per distinct section of the body, in order of appearance ("Standard" alone when
// there is none); `by_section` maps each section to its page's name.
Masters CollectMasters(const Document& doc, MasterPages& by_section) {
  Masters masters;
  std::vector<std::shared_ptr<const SectionProps>> sections;
  // A section is carried by a paragraph mark, and marks inside tables are passed over. The result
  // holds bare pointers to these sections, so the document has to outlive it.
  doc.main.ForEachRun(0, doc.main.Length(), [&](Pos, std::u16string_view, const Attributes& a) {
    if (a.mark && a.mark->table_depth == 0 && a.mark->para && a.mark->para->section) sections.push_back(a.mark->para->section);
  });
  // Static because its address leaves the function in the result.
  static const SectionProps kDefaultSection;
  if (sections.empty()) masters.emplace_back("Standard", &kDefaultSection);
  std::set<std::string> used;
  // A section of its own even where two are alike: a reader starts a section where the page
  // style changes.
  for (const auto& s : sections) {
    // Sections are told apart by address: marks that share one object share one page.
    if (by_section.count(s.get())) continue;
    std::string name = OdfMasterName(*s);
    // A section without an ODF name becomes "Standard" if it comes first, otherwise MP and its
    // position, so the third is "MP3". A name already taken gets underscores until it is free, as
    // when two sections both read as "Landscape".
    if (name.empty()) name = masters.empty() ? "Standard" : "MP" + std::to_string(masters.size() + 1);
    while (used.count(name)) name += "_";
    masters.emplace_back(name, s.get());
    used.insert(name);
    by_section[s.get()] = name;
  }
  return masters;
}

// The headers and footers of one section, untracked, as the children of its master page.
std::string HeadersFootersXml(const Document& doc, const SectionProps& s, TextOut& hf) {
  struct Kind {
    const char* kind;
    const char* element;
    bool header;
  };
  // The output follows the order of this table, not that of the section's references.
  static constexpr Kind kKinds[] = {{"default", "style:header", true},     {"even", "style:header-left", true},
                                    {"first", "style:header-first", true}, {"default", "style:footer", false},
                                    {"even", "style:footer-left", false},  {"first", "style:footer-first", false}};
  std::string xml;
  for (const Kind& k : kKinds) {
    for (const auto& ref : k.header ? s.headers : s.footers) {
      if (ref.kind != k.kind) continue;
      auto story = doc.headers_footers.find(ref.part);
      // A reference without a story is skipped, so a later one of the same kind can take its
      // place; the first with a story ends the search.
      if (story == doc.headers_footers.end()) continue;
      xml += std::string("<") + k.element + ">" + WriteStory(hf, story->second, false) + "</" + k.element + ">";
      break;
    }
  }
  return xml;
}

// The master pages, each with its headers and footers; their page layouts go to `layouts`.
std::string MasterPagesXml(const Document& doc, const Masters& masters, TextOut& hf, std::string& layouts) {
  std::string master_xml;
  for (std::size_t m = 0; m < masters.size(); ++m) {
    const auto& [name, s] = masters[m];
    const std::string layout = "pm" + std::to_string(m + 1);
    layouts += PageLayout(layout, *s);
    master_xml += "<style:master-page style:name=\"" + Esc(name) + "\" style:page-layout-name=\"" + layout + "\">";
    master_xml += HeadersFootersXml(doc, *s, hf);
    master_xml += "</style:master-page>";
  }
  return master_xml;
}

// content.xml: the body's fonts and automatic styles, its tracked changes, and its text.
std::string ContentXml(const Definitions& defs, AutoStyles& content_styles, const ChangeList& changes,
                       const std::string& text) {
  std::string content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content" + std::string(kNamespaces) + ">";
  content += FontDecls(content_styles.fonts()) + "<office:automatic-styles>" + content_styles.Xml() + "</office:automatic-styles>";
  content += "<office:body><office:text>";
  // Written even without changes when tracking is on, so that the setting is kept. The list must
  // already be complete, which it is once the body's text has been written.
  if (!changes.Empty() || defs.settings.track_revisions)
    content += std::string("<text:tracked-changes text:track-changes=\"") + (defs.settings.track_revisions ? "true" : "false") +
               "\">" + changes.Xml() + "</text:tracked-changes>";
  content += text + "</office:text></office:body></office:document-content>";
  return content;
}

// The document's default paragraph and text properties; the fonts they name go to `fonts`.
std::string DefaultStyleXml(const Definitions& defs, std::set<std::string>& fonts) {
  std::string named = "<style:default-style style:family=\"paragraph\">";
  std::set<std::string> f;
  const std::string t = TextPropertiesAttrs(defs.styles.default_rpr, f);
  auto [pa, pk] = ParagraphProperties(defs.styles.default_ppr);
  // The default tab distance is a setting of the whole document in the model but a paragraph
  // property in ODF; 720 twips give "36pt".
  pa += " style:tab-stop-distance=\"" + Points(defs.settings.default_tab_stop) + "\"";
  named += "<style:paragraph-properties" + pa + (pk.empty() ? "/>" : ">" + pk + "</style:paragraph-properties>");
  if (!t.empty()) named += "<style:text-properties" + t + "/>";
  fonts.insert(f.begin(), f.end());
  return named + "</style:default-style>";
}

// styles.xml: the named styles with the document defaults, the page layouts and the master pages,
// and the fonts of both files.
std::string StylesXml(const Definitions& defs, AutoStyles& page_styles, const std::set<std::string>& content_fonts,
                      const std::string& layouts, const std::string& master_xml) {
  std::set<std::string> style_fonts = page_styles.fonts();
  // The named styles are built before the font declarations because building them adds fonts to
  // the set.
  std::string named = DefaultStyleXml(defs, style_fonts);
  for (const auto& [id, st] : defs.styles.styles)
    if (st.type == StyleType::Paragraph || st.type == StyleType::Character) named += NamedStyleXml(st, style_fonts);
  std::string styles = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles" + std::string(kNamespaces) + ">";
  style_fonts.insert(content_fonts.begin(), content_fonts.end());
  styles += FontDecls(style_fonts) + "<office:styles>" + named + "</office:styles><office:automatic-styles>" + layouts +
            page_styles.Xml() + "</office:automatic-styles><office:master-styles>" + master_xml +
            "</office:master-styles></office:document-styles>";
  return styles;
}

std::string MetaXml(const OdtWriteOptions& options) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-meta" + std::string(kNamespaces) +
         "><office:meta><meta:generator>" + Esc(options.generator) + "</meta:generator></office:meta></office:document-meta>";
}

// The package's manifest: the three XML parts and every picture.
std::string ManifestXml(const Pictures& pictures) {
  // The root entry repeats the media type held in the mimetype part, so the two have to change
  // together.
  std::string manifest =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
      "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.3\">"
      "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.3\" "
      "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
      "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
      "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
      "<manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>";
  for (const auto& [path, pic] : pictures.files)
    manifest += "<manifest:file-entry manifest:full-path=\"" + path + "\" manifest:media-type=\"" + pic.media_type + "\"/>";
  return manifest + "</manifest:manifest>";
}

}  // namespace

OdtParts BuildOdtParts(const Document& doc, const OdtWriteOptions& options) {
  const Definitions& defs = *doc.defs;
  // The prefixes keep the two pools apart: the body's paragraph styles are P1, P2 and so on, those
  // of headers and footers MP1, MP2.
  AutoStyles content_styles(""), page_styles("M");
  Pictures pictures;
  MasterPages by_section;
  const Masters masters = CollectMasters(doc, by_section);

  ChangeList changes;
  TextOut body{doc, content_styles, &changes, pictures, &by_section};
  const std::string text = WriteStory(body, doc.main, true);

  // Headers and footers get no change list and no page map, but share the pictures, so an image
  // buffer used in both places is stored once.
  TextOut hf{doc, page_styles, nullptr, pictures, nullptr};
  std::string layouts;
  const std::string master_xml = MasterPagesXml(doc, masters, hf, layouts);

  std::string content = ContentXml(defs, content_styles, changes, text);
  std::string styles = StylesXml(defs, page_styles, content_styles.fonts(), layouts, master_xml);

  OdtParts out;
  out.parts.emplace_back("mimetype", "application/vnd.oasis.opendocument.text");
  out.parts.emplace_back("content.xml", std::move(content));
  out.parts.emplace_back("styles.xml", std::move(styles));
  out.parts.emplace_back("meta.xml", MetaXml(options));
  std::string manifest = ManifestXml(pictures);
  // The bytes are moved out, so nothing may read them from `pictures` after this.
  for (auto& [path, pic] : pictures.files) out.parts.emplace_back(path, std::move(pic.bytes));
  out.parts.emplace_back("META-INF/manifest.xml", std::move(manifest));
  return out;
}

// The parts are a temporary that lives until Zip returns, as the uncopied bytes in the archive
// require. Failures reach the caller as exceptions.
std::string WriteOdtBytes(const Document& doc, const OdtWriteOptions& options) {
  return Zip(BuildOdtParts(doc, options).parts, options.compression_level);
}

// The target is checked first, so an unusable path is reported without building anything.
// Exceptions from the build become a WriteError of stage Build, and nothing is written to the path
// in that case.
std::optional<WriteError> WriteOdt(const Document& doc, const std::string& path, const OdtWriteOptions& options) {
  if (auto e = CheckTarget(path, options.replace_existing)) return e;
  std::string bytes;
  try {
    bytes = WriteOdtBytes(doc, options);
  } catch (const std::exception& e) {
    return WriteError{path, WriteStage::Build, std::string("cannot build the package: ") + e.what()};
  }
  return WriteFileAtomically(path, bytes, options.replace_existing);
}

}  // namespace engine::odf
