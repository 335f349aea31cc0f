#pragma once
// A story as OpenDocument text: paragraphs, headings, lists, tables, notes and pictures, with
// its revisions as tracked changes.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/model/document.h"
#include "engine/odf/write_props.h"

namespace engine::odf {

// The attribute that marks a format change region as a change of its paragraph, and its namespace.
inline constexpr const char* kParagraphChange = "mirabend:paragraph";
inline constexpr const char* kMirabendNamespace = "urn:x-mirabend:odf:1";

// The changed regions of the body (text:tracked-changes), gathered while the stories are written.
class ChangeList {
 public:
  // A new region's id; the region itself follows with Add once its content is known.
  std::string NewId() { return "ct" + std::to_string(next_++); }
  // The region `id` of `kind` by `mark`; for a deletion `content` is the deleted text as
  // paragraphs, and `also_inserted` the insertion that the deleted text was.
  void Add(const std::string& id, model::RevisionKind kind, const model::RevisionMark& mark,
           const std::string& content = "", const model::RevisionMark* also_inserted = nullptr);
  // A format change of a paragraph: written over the paragraph's text, as LibreOffice writes one,
  // and marked as the paragraph's (kParagraphChange) so that it reads back onto the mark.
  void AddParagraphChange(const std::string& id, const model::RevisionMark& mark);
  bool Empty() const { return xml_.empty(); }
  const std::string& Xml() const { return xml_; }

 private:
  std::string xml_;
  int next_ = 1;
};

// The pictures the stories name: package path -> bytes and media type.
struct Pictures {
  struct Picture {
    std::string bytes, media_type;
  };
  std::map<std::string, Picture> files;
  std::map<const void*, std::string> placed;  // part bytes already placed -> path
};

// The master page each section starts, by section.
using MasterPages = std::map<const model::SectionProps*, std::string>;

struct TextOut {
  const model::Document& doc;
  AutoStyles& styles;
  ChangeList* changes;  // null: revisions are not tracked (headers and footers)
  Pictures& pictures;
  const MasterPages* masters = nullptr;  // the body's page styles
  int notes = 0, tables = 0;             // given out so far: names are unique in the document
};

// The blocks of `story` as XML. `main`: the body, whose paragraphs start its page styles;
// `note`: a note's story, whose first character is the note's own reference.
std::string WriteStory(TextOut& out, const model::Story& story, bool main, bool note = false);

}  // namespace engine::odf
