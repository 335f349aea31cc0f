#pragma once
// Converting the body of the main part, the notes, and the headers and footers into stories.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "engine/model/document.h"
#include "engine/ooxml/docx_reader.h"
#include "engine/ooxml/package.h"
#include "engine/ooxml/read_xml.h"

namespace engine::ooxml {

struct BodyFragment;

// Collects diagnostics, one entry per part and message with a count, in first-seen order.
class DiagnosticSink {
 public:
  void Add(const std::string& part, const std::string& message);
  // Adds what `other` collected, as if each had been added here.
  void Merge(DiagnosticSink&& other);
  std::vector<Diagnostic> Take() { return std::move(list_); }
  bool empty() const { return list_.empty(); }

 private:
  std::vector<Diagnostic> list_;
  std::map<std::pair<std::string, std::string>, std::size_t> index_;
};

// Reads the stories of a document. One StoryReader per part (main, notes, headers, footers): it
// resolves the part's relationships for hyperlinks, objects, headers and footers.
class StoryReader {
 public:
  StoryReader(Package& package, const XmlPart& part, DiagnosticSink& sink, model::Definitions& defs);
  ~StoryReader();

  // The main story from w:body; it always ends with a paragraph mark carrying the last section.
  model::Story ReadBody(const pugi::xml_node& body);
  // The same in pieces: a long body parsed a run of its top-level elements at a time. `last`
  // marks the piece that ends the body (it holds the body's w:sectPr).
  void BeginBody();
  void BodyPiece(const pugi::xml_node& body, bool last);
  model::Story EndBody();
  // A piece walked on its own, on any thread, while this reader reads the pieces before it; the
  // same walk whatever the thread, and what it gives never depends on when it runs.
  std::shared_ptr<BodyFragment> WalkPiece(const pugi::xml_node& body, bool last) const;
  // Takes the next piece from its fragment; false when the fragment cannot follow what was read
  // so far (a field or a range open across the cut, a report to make in the walk's order), and
  // the piece is to be read with BodyPiece instead. `last` as for BodyPiece.
  bool JoinPiece(BodyFragment& fragment, bool last);
  // The paragraphs and tables of a header or footer part (w:hdr, w:ftr).
  model::Story ReadHeaderFooter(const pugi::xml_node& root);
  // Every note of a footnotes or endnotes part (separators left out), by id.
  std::map<int, model::Story> ReadNotes(const pugi::xml_node& root, bool endnotes);

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine::ooxml
