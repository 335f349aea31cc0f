// libFuzzer entry point for the OpenDocument reader: any bytes must give a document or a
// ReadError, never a crash, a hang or unbounded memory. Crashes it finds are kept, minimised,
// under tests/engine/odf/fuzz_findings/, which the ordinary tests replay.
//
// Input that starts like a zip is read as a package and input that looks like flat ODF as a
// flat document. Anything else is taken as the text of content.xml and wrapped into a package
// first, so that mutations reach the XML and text readers instead of dying at the zip's
// checksums (seed that mode with content.xml files).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/odf/odf_reader.h"
#include "engine/odf/odt_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  engine::odf::ReadLimits limits;
  limits.max_total_uncompressed = std::uint64_t{64} << 20;
  limits.max_part = std::uint64_t{32} << 20;
  const bool direct = bytes.substr(0, 2) == "PK" || engine::odf::LooksLikeOdf(bytes);
  const std::string input =
      direct ? std::string(bytes)
             : odf_test::Zip({{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", std::string(bytes)}});
  auto result = engine::odf::ReadOdfBytes(input, "fuzz.odt", limits);
  if (!result.ok() && !result.error) __builtin_trap();  // neither a document nor an error
  return 0;
}
