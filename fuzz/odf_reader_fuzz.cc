// libFuzzer entry point for the OpenDocument reader: any bytes must give a document or a
// ReadError, never a crash, a hang or unbounded memory. Crashes it finds are kept, minimised,
// under tests/engine/odf/fuzz_findings/, which the ordinary tests replay.
//
// Input that starts like a zip is read as a package and input that looks like flat ODF as a
// flat document. Anything else is taken as the text of content.xml and wrapped into a package
// first, so that mutations reach the XML and text readers instead of dying at the zip's
// checksums (seed that mode with content.xml files).

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/odf/odf_reader.h"

namespace {

constexpr std::string_view kMime = "application/vnd.oasis.opendocument.text";

// A stored package: the mimetype, then `content` as content.xml.
std::string Wrap(std::string_view content) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  zip_source_keep(src);
  zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  std::string out;
  if (z) {
    zip_int64_t a = zip_file_add(z, "mimetype", zip_source_buffer(z, kMime.data(), kMime.size(), 0), 0);
    zip_int64_t b = zip_file_add(z, "content.xml", zip_source_buffer(z, content.data(), content.size(), 0), 0);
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
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  engine::odf::ReadLimits limits;
  limits.max_total_uncompressed = std::uint64_t{64} << 20;
  limits.max_part = std::uint64_t{32} << 20;
  const bool direct = bytes.substr(0, 2) == "PK" || engine::odf::LooksLikeOdf(bytes);
  auto result = engine::odf::ReadOdfBytes(direct ? std::string(bytes) : Wrap(bytes), "fuzz.odt", limits);
  if (!result.ok() && !result.error) __builtin_trap();  // neither a document nor an error
  return 0;
}
