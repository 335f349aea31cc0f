#pragma once
// Where a place of the office's text lies in the snapshot as the document engine reads it.

#include "engine/model/document.h"
#include "host/libreoffice/office.h"

namespace host::libreoffice {

// The character position of `place` in `doc`'s main story: the start of its paragraph plus its
// offset, kept inside that paragraph (before its mark). A paragraph beyond the story's last
// gives the story's last position; a place outside the main text gives 0.
engine::model::Pos EnginePosition(const engine::model::Document& doc, const TextPlace& place);

}  // namespace host::libreoffice
