#pragma once
// A document as the engine holds it: the main story, the note stories, and the document-wide
// definitions. Copying a Document is O(1): the stories share their trees and the definitions
// are one shared immutable object.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/model/attributes.h"
#include "engine/model/fonts.h"
#include "engine/model/story.h"
#include "engine/model/styles.h"

namespace engine::model {

// Everything of a document that is not a story. Immutable once shared: to change a member,
// copy the object (copy-on-write through Document::MutableDefs()).
struct Definitions {
  StyleSheet styles;
  Numbering numbering;
  Theme theme;
  Settings settings;
  std::string font_table_xml;  // the font table part as read; only the writer uses it
  // The fonts the font table embeds, in its order (one entry per family and style).
  std::vector<EmbeddedFont> embedded_fonts;
  // Parts kept for writing that the model does not interpret (headers, footers, media they use,
  // custom XML, ...): part name -> data. Headers and footers are named from SectionProps.
  std::map<std::string, PartData> kept_parts;
  // docProps: what the file says of itself.
  std::string app_name;  // docProps/app.xml Application
  int app_pages = 0;     // docProps/app.xml Pages, 0 when absent
  std::string core_xml, app_xml;  // docProps/core.xml and app.xml as read; only the writer uses them
  friend bool operator==(const Definitions&, const Definitions&) = default;
};

// The main story always ends with its final paragraph mark, which nothing deletes.
struct Document {
  Story main;
  std::map<int, Story> footnotes, endnotes;  // by w:id
  // The headers and footers, by the part name the sections name them with (for the layout;
  // writing copies the parts as they were read).
  std::map<std::string, Story> headers_footers;
  // Always made with std::make_shared<Definitions> (a non-const object), so MutableDefs may
  // write through it once it is the only holder.
  std::shared_ptr<const Definitions> defs = std::make_shared<Definitions>();

  Definitions& MutableDefs() {
    if (defs.use_count() != 1) defs = std::make_shared<Definitions>(*defs);
    return const_cast<Definitions&>(*defs);
  }
};

}  // namespace engine::model
