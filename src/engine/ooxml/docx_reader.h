#pragma once
// Reading .docx, .docm, .dotx and .dotm packages (transitional and strict) into the model.
//
// Input that cannot be used ends the reading with a ReadError naming the file, the part and
// the problem; oddities that can be passed over (unknown elements, a broken optional part)
// become Diagnostics and the document still reads.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/model/document.h"

namespace engine::ooxml {

// Bounds that keep hostile input from exhausting the machine.
struct ReadLimits {
  std::uint64_t max_total_uncompressed = std::uint64_t{2} << 30;  // all parts read, together
  std::uint64_t max_part = std::uint64_t{1} << 30;                // one part
  // A part that expands more than this many times its compressed size is refused once it is
  // larger than ratio_floor bytes (small parts compress well without being bombs).
  std::uint64_t max_ratio = 1000;
  std::uint64_t ratio_floor = std::uint64_t{4} << 20;
  // All parts together inflate to at most this many times the package's size, or to
  // total_floor bytes when that is more (real documents stay under 25 times).
  std::uint64_t total_ratio = 100;
  std::uint64_t total_floor = std::uint64_t{64} << 20;
  // The model holds at most this many characters (a run counting as 16) per byte of the
  // package, or model_floor when that is more: what bounds its memory where the XML is dense.
  std::uint64_t model_per_byte = 32;
  std::uint64_t model_floor = 16'000'000;
  int max_depth = 256;  // element nesting in any XML part
  // A main part longer than twice this is parsed in pieces of about this many bytes of body
  // content, which bounds the memory its XML tree takes.
  std::size_t piece_bytes = std::size_t{256} << 10;
};

struct ReadError {
  std::string file;     // as given to the reader
  std::string part;     // package part, empty when the fault is the file itself
  std::string message;  // what is wrong, lower case, no trailing full stop
  // "FILE: PART: message", or "FILE: message".
  std::string ToString() const;
};

// Something passed over. Repeated oddities of one kind in one part are one Diagnostic with a count.
struct Diagnostic {
  std::string part;
  std::string message;  // "unknown element w:foo", "styles part ignored: ...", ...
  int count = 1;
  std::string ToString() const;  // "PART: message (N times)"
};

struct ReadResult {
  std::optional<model::Document> document;  // set when reading succeeded
  std::optional<ReadError> error;           // set when it did not
  std::vector<Diagnostic> diagnostics;
  bool ok() const { return document.has_value(); }
};

// Reads the file at `path`. Never throws for bad input; the file is only read.
ReadResult ReadDocx(const std::string& path, const ReadLimits& limits = {});
// Reads a package held in memory; `name` stands for the file in errors.
ReadResult ReadDocxBytes(std::string_view bytes, const std::string& name, const ReadLimits& limits = {});

}  // namespace engine::ooxml
