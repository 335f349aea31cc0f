#pragma once
// Private to render: what the drawing reads from the XML that the model keeps as it came
// (table and cell borders, a picture's reference to its image part). The only XML reading in
// render.

#include <string>

#include "engine/model/attributes.h"
#include "engine/render/borders.h"

namespace engine::render {

// The edges of a w:tblBorders or w:tcBorders element given as XML; empty for "" or XML that
// does not parse.
EdgeSet ParseBordersXml(const std::string& xml);

// The image part an object draws: the one its blip's relationship names, else its first image
// part; null when it has none.
const model::PartData* PicturePart(const model::ObjectData& obj);

}  // namespace engine::render
