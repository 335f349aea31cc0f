/*
 * Pulls border edges and picture references out of raw XML, the first with a parser, the second by
 * plain text search.
 */
#include "engine/render/raw_xml.h"

#include <algorithm>
#include <cstring>
#include <pugixml.hpp>

namespace engine::render {

EdgeSet ParseBordersXml(const std::string& xml) {
  EdgeSet set;
  if (xml.empty()) return set;
  pugi::xml_document d;
  if (!d.load_string(xml.c_str())) return set;
  for (pugi::xml_node edge : d.first_child().children()) {
    std::string name = edge.name();
    // Edges are stored without their prefix and as left or right, so if both start and left occur,
    // the later one wins.
    if (auto colon = name.find(':'); colon != std::string::npos) name = name.substr(colon + 1);
    if (name == "start") name = "left";
    if (name == "end") name = "right";
    Line l;
    std::string val = edge.attribute("w:val").as_string("none");
    if (val != "none" && val != "nil") {
      l.present = true;
      l.style = val;
      // Sizes are eighths of a point, turned into twips: 4, also the default, gives 10, and the
      // minimum of 2 gives 5.
      l.width = std::max(edge.attribute("w:sz").as_int(4), 2) * 20.0 / 8.0;
      l.space = edge.attribute("w:space").as_int(0) * 20.0;
      l.rgb = ParseHex(edge.attribute("w:color").as_string(), 0);
    }
    set.edges[name] = l;
  }
  return set;
}

const model::PartData* PicturePart(const model::ObjectData& obj) {
  // The search text includes the opening quote, so the id starts right after it. An id without a
  // part falls through to the next attribute, then to the first image.
  for (const char* attr : {"r:embed=\"", "r:id=\""}) {
    std::size_t at = obj.xml.find(attr);
    if (at == std::string::npos) continue;
    at += std::strlen(attr);
    std::size_t end = obj.xml.find('"', at);
    auto it = obj.parts.find(obj.xml.substr(at, end - at));
    if (it != obj.parts.end()) return &it->second;
  }
  for (const auto& [id, p] : obj.parts)
    if (p.content_type.rfind("image/", 0) == 0) return &p;
  return nullptr;
}

}  // namespace engine::render
