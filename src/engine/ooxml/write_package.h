#pragma once
// The package side of writing: the parts that go into the zip with their content types, the
// relationships of each part, and the zip itself.

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/model/attributes.h"

namespace engine::ooxml {

inline constexpr std::string_view kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The relationships of one source part.
class PartRels {
 public:
  // Adds a relationship of `kind` ("styles", "image", ... appended to kRelBase unless it is a
  // full URI) and returns its id ("rId1", ...).
  std::string Add(std::string_view kind, std::string_view target, bool external = false);
  bool Empty() const { return rels_.empty(); }
  std::string Xml() const;

 private:
  struct Rel {
    std::string id, type, target;
    bool external;
  };
  std::vector<Rel> rels_;
};

// A part's bytes as raw deflate, with what the zip's directory says of them.
struct DeflatedPart {
  // In the pieces it was made in, never joined: a large part's would stand twice in memory.
  std::vector<std::string> data;
  std::uint64_t size = 0;  // before deflating
  std::uint32_t crc = 0;
  std::uint64_t DataSize() const {
    std::uint64_t n = 0;
    for (const std::string& d : data) n += d.size();
    return n;
  }
};

struct OutPart {
  std::string name;  // without the leading slash: "word/document.xml"
  std::string content_type;  // "" for relationship parts (covered by the rels default)
  std::string bytes;
  // Set instead of `bytes` for a part deflated as it was written (PartDeflater).
  std::optional<DeflatedPart> deflated;
};

// Deflates one part while it is written, so that a large part never stands whole in memory:
// the bytes come in order, a stretch at a time, each made of whole UTF-8 sequences. The pieces
// are those ZipParts cuts, deflated side by side, so the zip's bytes are the same as for the
// part handed over whole. With more than one thread, each batch of pieces is deflated (and
// checked, and its CRC taken) on other threads while the writer goes on adding the next.
class PartDeflater {
 public:
  explicit PartDeflater(int level);
  ~PartDeflater();  // waits for a batch still being deflated
  PartDeflater(const PartDeflater&) = delete;
  PartDeflater& operator=(const PartDeflater&) = delete;

  void Add(std::string_view bytes);
  DeflatedPart Finish();
  // After Finish: whether every byte added was valid XML text; a part that is not must be
  // mended whole, so what Finish gave cannot be used.
  bool Valid() const { return valid_; }

 private:
  // Bytes handed over to be deflated, from a cut between pieces; what it gives is taken in order.
  struct Batch {
    std::string bytes;
    std::size_t checked = 0;               // leading bytes that the batch before checked
    std::vector<std::size_t> stretches;    // the stretches added after them, as added
    std::string window;                    // the dictionary of the first piece
    std::size_t pieces = 0;                // whole pieces to deflate (the last perhaps short)
    bool last = false;                     // whether the last piece ends the stream
    std::vector<std::string> data;         // the pieces deflated
    std::uint32_t crc = 0;                 // of the stretches
    std::uint64_t crc_size = 0;
    bool valid = true;
    std::exception_ptr error;
  };
  void Hand(bool finish);
  static void Run(Batch& b, int level, int threads);
  void Take(Batch& b);
  void Collect();

  int level_;
  int helpers_;             // threads that deflate while the writer adds; 0: deflated in Add
  std::size_t batch_;       // pieces in a batch
  std::string pending_;     // bytes added and not deflated yet
  std::size_t checked_ = 0; // leading bytes of pending_ already checked
  std::vector<std::size_t> stretches_;  // stretches of pending_ after those
  std::string window_;      // the last 32 KB deflated, the dictionary of the next piece
  std::vector<std::string> data_;
  std::uint64_t size_ = 0;
  std::uint32_t crc_;
  bool valid_ = true;
  std::unique_ptr<Batch> flight_;  // the batch being deflated by worker_
  std::thread worker_;
};

// The parts of the package being written, in order of addition.
class OutParts {
 public:
  // Adds a part under `name`, or under a free variant of it ("word/media/image1_2.png") when
  // the name is taken by different bytes; the same name with the same bytes is stored once.
  // Returns the name used.
  std::string Place(std::string name, std::string content_type, std::string bytes);
  // Adds a part deflated as it was written, under `name` (which no other part has).
  void PlaceDeflated(std::string name, std::string content_type, DeflatedPart deflated);
  const std::vector<OutPart>& parts() const { return parts_; }
  // Hands the parts over (their bytes moved, not copied) and leaves none.
  std::vector<OutPart> Take() {
    std::vector<OutPart> out = std::move(parts_);
    parts_.clear();
    index_.clear();
    return out;
  }
  const OutPart* Find(std::string_view name) const;
  // [Content_Types].xml for the parts placed so far.
  std::string ContentTypesXml() const;

 private:
  std::vector<OutPart> parts_;
  std::map<std::string, std::size_t> index_;  // lower-cased name -> position
};

// "word/media/image1.png" relative to the folder of "word/document.xml": "media/image1.png".
std::string RelativeTarget(std::string_view source_part, std::string_view target_part);

// The zip: every part deflated at `level` (1 fastest .. 9 smallest), [Content_Types].xml first.
// Throws std::runtime_error when libzip fails. The parts are let go of once the archive holds
// them, before its bytes are read back.
std::string ZipParts(std::vector<OutPart> parts, int level);

}  // namespace engine::ooxml
