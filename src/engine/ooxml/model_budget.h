#pragma once
// The bound on a document's model while it is read: characters and runs for each byte of the
// file (ReadLimits::model_per_byte, at least ReadLimits::model_floor), which bounds its memory
// where the markup is dense.

#include <atomic>
#include <cstdint>

#include "engine/ooxml/docx_reader.h"

namespace engine::ooxml {

class ModelBudget {
 public:
  ModelBudget(const ReadLimits& limits, std::uint64_t file_bytes);
  // Counts `units` (characters, 16 for each run); throws InputError (a size error, see
  // IsZipBomb) naming the limit once the document is over it. Safe to call from several
  // threads (the .docx reader counts beside its inflating).
  void Count(std::uint64_t units);
  // What Count has counted, and setting it back to an earlier figure (for content read again
  // after a first attempt was given up).
  std::uint64_t Counted() const { return used_.load(); }
  void SetCounted(std::uint64_t units) { used_.store(units); }

 private:
  std::uint64_t per_byte_, floor_, budget_;
  std::atomic<std::uint64_t> used_{0};
};

}  // namespace engine::ooxml
