#pragma once
// The fonts a font table embeds.

#include <vector>

#include "engine/model/fonts.h"
#include "engine/ooxml/package.h"
#include "engine/ooxml/read_document.h"
#include "engine/ooxml/read_xml.h"

namespace engine::ooxml {

// For each w:font, the parts its w:embedRegular, w:embedBold, w:embedItalic and
// w:embedBoldItalic name, de-obfuscated with their w:fontKey. A face that cannot be used (its
// part missing or unreadable, a key that is not a GUID, a part too short to be a font file, an
// obfuscated part without a key) is left out with a diagnostic; the others are kept.
std::vector<model::EmbeddedFont> ReadEmbeddedFonts(Package& pkg, const XmlPart& font_table, DiagnosticSink& sink);

}  // namespace engine::ooxml
