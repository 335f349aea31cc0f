#pragma once
// Small .docx packages built in memory for the reader's tests.

#include <zip.h>

#include <map>
#include <string>

namespace test_docx {

inline const char kW[] = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// A zip of `parts` (name -> bytes); `stored` leaves them uncompressed.
inline std::string Zip(const std::map<std::string, std::string>& parts, bool stored = false) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  zip_source_keep(src);
  zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  for (const auto& [name, data] : parts) {
    zip_source_t* s = zip_source_buffer(z, data.data(), data.size(), 0);
    zip_int64_t i = zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE);
    if (stored) zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
  }
  zip_close(z);
  std::string out;
  if (zip_source_open(src) == 0) {
    char buf[65536];
    zip_int64_t n;
    while ((n = zip_source_read(src, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    zip_source_close(src);
  }
  zip_source_free(src);
  zip_error_fini(&err);
  return out;
}

inline std::map<std::string, std::string> Parts(const std::string& body, const std::string& extra_rels = "") {
  return {
      {"[Content_Types].xml",
       "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
       "<Override PartName=\"/word/document.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
      {"_rels/.rels",
       "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
       "officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
      {"word/_rels/document.xml.rels",
       "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           extra_rels + "</Relationships>"},
      {"word/document.xml", "<?xml version=\"1.0\"?><w:document " + std::string(kW) + "><w:body>" + body +
                                "</w:body></w:document>"},
  };
}

// Adds a font table whose w:fonts holds `fonts_xml`, with `font_rels` (Relationship elements)
// as its relationships, and the content types of .ttf and of obfuscated .odttf font parts.
// The font parts themselves are the caller's to add.
inline void AddFontTable(std::map<std::string, std::string>& parts, const std::string& fonts_xml,
                         const std::string& font_rels) {
  std::string& types = parts["[Content_Types].xml"];
  types.insert(types.rfind("</Types>"),
               "<Default Extension=\"ttf\" ContentType=\"application/x-font-ttf\"/>"
               "<Default Extension=\"odttf\" "
               "ContentType=\"application/vnd.openxmlformats-officedocument.obfuscatedFont\"/>");
  std::string& rels = parts["word/_rels/document.xml.rels"];
  rels.insert(rels.rfind("</Relationships>"),
              "<Relationship Id=\"rIdFonts\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
              "relationships/fontTable\" Target=\"fontTable.xml\"/>");
  parts["word/fontTable.xml"] = "<?xml version=\"1.0\"?><w:fonts " + std::string(kW) + ">" + fonts_xml + "</w:fonts>";
  parts["word/_rels/fontTable.xml.rels"] =
      "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
      font_rels + "</Relationships>";
}

// A Relationship element of the font type.
inline std::string FontRel(const std::string& id, const std::string& target) {
  return "<Relationship Id=\"" + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "font\" Target=\"" + target + "\"/>";
}

// A paragraph with one insertion (by "Ann"), whose inserted run carries `rpr` (a w:rPr or "").
inline std::string OneInsertion(const std::string& rpr = "") {
  return "<w:p><w:r><w:t xml:space=\"preserve\">Before </w:t></w:r>"
         "<w:ins w:id=\"1\" w:author=\"Ann\" w:date=\"2024-01-02T03:04:05Z\"><w:r>" +
         rpr + "<w:t>inserted</w:t></w:r></w:ins></w:p>";
}

// The bytes of part `entry` ("word/styles.xml") of the package at `path`; "" when missing.
inline std::string ReadZipEntry(const std::string& path, const char* entry) {
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
  if (!z) return {};
  std::string out;
  if (zip_file_t* f = zip_fopen(z, entry, 0)) {
    char buf[65536];
    zip_int64_t n;
    while ((n = zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    zip_fclose(f);
  }
  zip_close(z);
  return out;
}

// A package whose main part has `body` inside w:body.
inline std::string Docx(const std::string& body) { return Zip(Parts(body)); }

}  // namespace test_docx
