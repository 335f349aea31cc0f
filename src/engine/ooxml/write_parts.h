#pragma once
// The definition parts of a package being written: styles, numbering, settings, theme, font
// table, document properties.

#include <set>
#include <string>

#include "engine/model/document.h"
#include "engine/ooxml/write_package.h"
#include "engine/ooxml/write_story.h"

namespace engine::ooxml {

// Adds to `styles` and `nums` what they depend on: basedOn, next and link chains, the default
// style of each type, the styles and instances the numbering definitions name, until nothing
// more is added.
void CloseOverDefinitions(const model::Definitions& defs, std::set<std::string>& styles, std::set<int>& nums);

// word/styles.xml with the document defaults, the latent styles and the styles in `styles`.
std::string StylesXml(const model::Definitions& defs, const std::set<std::string>& styles, WriteState& state);
// word/numbering.xml with the instances in `nums` and their abstract definitions; "" when none.
std::string NumberingXml(const model::Definitions& defs, const std::set<int>& nums, WriteState& state);
// word/settings.xml: the kept settings, less what would point at parts that are not written.
// `footnote_separators` and `endnote_separators` are the ids of the separator notes written, if any.
std::string SettingsXml(const model::Definitions& defs, const std::vector<int>& footnote_separators,
                        const std::vector<int>& endnote_separators);
// A kept whole part (theme, font table) with its namespaces declared afresh; "" when it does
// not parse. Elements named in `drop` are removed wherever they stand.
std::string KeptPartXml(const std::string& raw_xml, const std::set<std::string>& drop = {});
// word/fontTable.xml: the kept font table with the document's embedded fonts written again, each
// an obfuscated part under word/fonts/ placed in `parts` with its relationship in `font_rels`
// (a family the table lacks gets a w:font of its own). "" when there is neither a table nor an
// embedded font.
std::string FontTableXml(const model::Definitions& defs, OutParts& parts, PartRels& font_rels);

std::string CoreXml(const model::DateTime& now);
std::string AppXml(const std::string& application);

}  // namespace engine::ooxml
