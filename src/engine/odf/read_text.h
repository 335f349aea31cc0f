#pragma once
// OpenDocument text content into stories: the body, notes, headers and footers.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <pugixml.hpp>

#include "engine/model/document.h"
#include "engine/odf/read_styles.h"
#include "engine/ooxml/model_budget.h"
#include "engine/ooxml/read_document.h"

namespace engine::odf {

// One text:changed-region: its kind, who and when; a deletion keeps its deleted content.
struct ChangeRegion {
  std::shared_ptr<const model::RevisionMark> mark;
  std::shared_ptr<const model::PropertyChange> change;  // format changes
  pugi::xml_node deletion;                              // text:deletion, deleted content inside
  // Deleted text that was an insertion first: a region holding both (LibreOffice's form of it).
  std::shared_ptr<const model::RevisionMark> deleted_insertion;
  // A format change that our writer marked as its paragraph's: it goes onto the paragraph mark.
  bool paragraph = false;
};

// What the stories of one document share while they are read.
struct TextContext {
  StyleTable& styles;
  ooxml::DiagnosticSink& sink;
  model::Document& doc;  // notes go here
  ooxml::ModelBudget& model;  // every story's characters and runs count
  // The bytes of a file in the package ("Pictures/a.png"), or nullopt.
  std::function<std::optional<std::string>(const std::string&)> file;
  std::map<std::string, ChangeRegion> changes;  // by text:id
  int next_note = 1;
  int next_picture = 1;
};

// Reads the text:tracked-changes element into ctx.changes; regions of unknown kinds are reported.
void ReadTrackedChanges(const pugi::xml_node& tracked, const std::string& part, TextContext& ctx);

// The body (office:text): the paragraph marks that end a page style carry its section, the final
// mark the last one's.
model::Story ReadBody(const pugi::xml_node& office_text, const std::string& part, TextContext& ctx);
// A header or footer (style:header ...) of styles.xml.
model::Story ReadHeaderFooter(const pugi::xml_node& node, const std::string& part, TextContext& ctx);

}  // namespace engine::odf
