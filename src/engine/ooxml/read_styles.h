#pragma once
// Parsing the definition parts: styles, numbering, theme, settings.

#include <pugixml.hpp>

#include "engine/model/styles.h"

namespace engine::ooxml {

model::StyleSheet ParseStyles(const pugi::xml_node& root);
model::Numbering ParseNumbering(const pugi::xml_node& root);
model::Theme ParseTheme(const pugi::xml_node& root);
model::Settings ParseSettings(const pugi::xml_node& root);

}  // namespace engine::ooxml
