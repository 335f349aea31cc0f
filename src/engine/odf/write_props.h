#pragma once
// Formatting as OpenDocument style properties, and the automatic styles of one part.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/model/props.h"
#include "engine/model/styles.h"

namespace engine::odf {

// `s` escaped for XML text or an attribute value.
std::string Esc(std::string_view s);

// A length in points ("12.5pt"): twips are twentieths of a point, so it reads back exactly.
std::string Points(model::Twips twips);

// The attributes of style:text-properties for `p` (without the element), fonts noted in `fonts`.
std::string TextPropertiesAttrs(const model::CharProps& p, std::set<std::string>& fonts);
// The attributes and children of style:paragraph-properties: {attributes, children}.
std::pair<std::string, std::string> ParagraphProperties(const model::ParaProps& p);

// The automatic styles of one part (content.xml or styles.xml), named with a prefix of their own.
class AutoStyles {
 public:
  explicit AutoStyles(std::string prefix) : prefix_(std::move(prefix)) {}
  // The style a paragraph names: its named style, or an automatic one for its direct properties,
  // the page style it starts and the formatting of its text `text` (the paragraph mark's, which
  // a reader lays under every span of the paragraph); "" for none.
  std::string Paragraph(const model::ParaProps& p, const std::string& master_page,
                        const model::CharProps* text = nullptr);
  // The style a span names; "" for none.
  std::string Text(const model::CharProps& p);
  std::string Table(std::optional<model::Twips> width, std::optional<model::Justification> jc);
  std::string Column(model::Twips width);
  std::string Row(std::optional<model::Twips> height, bool exact);
  // A list style for a numbering instance of `numbering`.
  std::string List(int num_id, const model::Numbering& numbering);
  std::string Xml() const { return xml_; }
  std::set<std::string>& fonts() { return fonts_; }

 private:
  std::string Intern(const std::string& kind, const std::string& body);
  std::string prefix_;
  std::map<std::string, std::string> names_;  // style body -> name
  std::map<std::string, int> counts_;
  std::set<int> lists_;
  std::string xml_;
  std::set<std::string> fonts_;
};

// The style:style of a named style.
std::string NamedStyleXml(const model::Style& s, std::set<std::string>& fonts);

}  // namespace engine::odf
