#pragma once
// Reading pictures and shapes (w:drawing, w:pict, w:object): their extent, the picture they
// show, and where they stand when they are anchored rather than in their line.

#include <cstdint>
#include <optional>
#include <string>

#include <pugixml.hpp>

#include "engine/model/attributes.h"
#include "engine/model/drawing.h"

namespace engine::ooxml {

// The extent of the object `el`, in EMU: its DrawingML wp:extent, else its first VML shape's
// style width and height. (0, 0) when it states none.
std::pair<std::int64_t, std::int64_t> ObjectExtent(const pugi::xml_node& el);

// Where the object `el` stands when it is positioned on the page (wp:anchor, or a VML shape
// positioned absolutely); nullopt for an object in its line. `width_emu` and `height_emu` are
// its extent, for the forms that state none of their own.
std::optional<model::Anchor> ParseAnchor(const pugi::xml_node& el, std::int64_t width_emu, std::int64_t height_emu);

// The relationship id of the picture `el` shows among the parts of `obj` (a blip's r:embed,
// else a VML r:id); "" when neither names one of them.
std::string PictureRelationship(const pugi::xml_node& el, const model::ObjectData& obj);

// wp:positionH/V relativeFrom, VML mso-position-*-relative and w:tblpPr anchors.
model::RelativeTo ParseRelativeTo(const std::string& v);

}  // namespace engine::ooxml
