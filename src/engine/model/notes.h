#pragma once
// Notes whose references are gone. Deleting text in Word deletes the notes it referenced; a
// document assembled here from pieces of another (the working copy emptied and filled again)
// would otherwise keep every note it ever held, unshown but written into its file.

#include "engine/model/document.h"

namespace engine::model {

// Removes the footnotes and endnotes that no reference in the main story names.
void DropUnreferencedNotes(Document& doc);

}  // namespace engine::model
