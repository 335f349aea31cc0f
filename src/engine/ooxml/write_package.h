#pragma once
// The package side of writing: the parts that go into the zip with their content types, the
// relationships of each part, and the zip itself.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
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
  std::string data;
  std::uint64_t size = 0;  // before deflating
  std::uint32_t crc = 0;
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
// are those ZipParts cuts, deflated a batch at a time side by side, so the zip's bytes are the
// same as for the part handed over whole.
class PartDeflater {
 public:
  explicit PartDeflater(int level);
  void Add(std::string_view bytes);
  // Whether every byte added was valid XML text; a part that is not must be mended whole, so
  // what Finish gives cannot be used.
  bool Valid() const { return valid_; }
  DeflatedPart Finish();

 private:
  void DeflatePending(bool finish);
  int level_;
  std::string pending_;  // bytes added and not deflated yet
  std::string window_;   // the last 32 KB deflated, the dictionary of the next piece
  std::string data_;
  std::uint64_t size_ = 0;
  std::uint32_t crc_;
  bool valid_ = true;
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
// Throws std::runtime_error when libzip fails.
std::string ZipParts(const std::vector<OutPart>& parts, int level);

}  // namespace engine::ooxml
