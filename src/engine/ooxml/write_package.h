#pragma once
// The package side of writing: the parts that go into the zip with their content types, the
// relationships of each part, and the zip itself.

#include <map>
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

struct OutPart {
  std::string name;  // without the leading slash: "word/document.xml"
  std::string content_type;  // "" for relationship parts (covered by the rels default)
  std::string bytes;
};

// The parts of the package being written, in order of addition.
class OutParts {
 public:
  // Adds a part under `name`, or under a free variant of it ("word/media/image1_2.png") when
  // the name is taken by different bytes; the same name with the same bytes is stored once.
  // Returns the name used.
  std::string Place(std::string name, std::string content_type, std::string bytes);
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
