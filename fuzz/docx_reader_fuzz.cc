// libFuzzer entry point for the .docx reader: any bytes must give a document or a ReadError,
// never a crash, a hang or unbounded memory. Crashes it finds are kept, minimised, under
// tests/engine/ooxml/fuzz_findings/, which the ordinary tests replay.
//
// Input that starts like a zip is read as a package. Anything else is taken as the text of
// the main part and wrapped into a package first, so that mutations reach the XML reader
// instead of dying at the zip's checksums (seed that mode with document.xml files).

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ooxml/docx_reader.h"

namespace {

const char kTypes[] =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";

// A stored (uncompressed) package holding `main` as word/document.xml.
std::string Wrap(std::string_view main) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  zip_source_keep(src);
  zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  std::string out;
  if (z) {
    zip_int64_t a = zip_file_add(z, "[Content_Types].xml", zip_source_buffer(z, kTypes, sizeof kTypes - 1, 0), 0);
    zip_int64_t b = zip_file_add(z, "word/document.xml", zip_source_buffer(z, main.data(), main.size(), 0), 0);
    if (a >= 0) zip_set_file_compression(z, static_cast<zip_uint64_t>(a), ZIP_CM_STORE, 0);
    if (b >= 0) zip_set_file_compression(z, static_cast<zip_uint64_t>(b), ZIP_CM_STORE, 0);
    zip_close(z);
    if (zip_source_open(src) == 0) {
      char buf[65536];
      zip_int64_t n;
      while ((n = zip_source_read(src, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
      zip_source_close(src);
    }
  }
  zip_source_free(src);
  zip_error_fini(&err);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  engine::ooxml::ReadLimits limits;
  limits.max_total_uncompressed = 64 << 20;
  limits.max_part = 32 << 20;
  limits.piece_bytes = 4096;  // small pieces, so that the piecewise path is fuzzed too
  std::string package = input.substr(0, 2) == "PK" ? std::string(input) : Wrap(input);
  auto result = engine::ooxml::ReadDocxBytes(package, "fuzz.docx", limits);
  if (result.ok()) {
    // What the rest of the engine relies on: a final paragraph mark, and every character with
    // a meaning of its own carrying what goes with it.
    using namespace engine::model;
    const Story& story = result.document->main;
    if (story.Empty() || story.CharAt(story.Length() - 1) != kParagraphMark) __builtin_trap();
    if (!story.CheckInvariants().empty()) __builtin_trap();
    for (Pos p = 0; p < story.Length(); ++p) {
      char16_t c = story.CharAt(p);
      const Attributes& a = *story.AttrsAt(p);
      if (!a.props) __builtin_trap();
      if ((c == kParagraphMark || c == kCellOrRowMark) != bool(a.mark)) __builtin_trap();
      if ((c == kObjectChar) != bool(a.object)) __builtin_trap();
      if ((c == kNoteReference) != bool(a.note)) __builtin_trap();
    }
    (void)story.RevisionsOverlapping(0, story.Length());
  }
  return 0;
}
