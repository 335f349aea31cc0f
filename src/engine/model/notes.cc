/*
 * Gathers the note ids referenced from the main story, footnotes and endnotes in separate sets,
 * then erases the stored notes missing from their set.
 */
#include "engine/model/notes.h"

#include <set>

namespace engine::model {

void DropUnreferencedNotes(Document& doc) {
  if (doc.footnotes.empty() && doc.endnotes.empty()) return;
  std::set<int> footnotes, endnotes;
  doc.main.ForEachRun(0, doc.main.Length(), [&](Pos, std::u16string_view text, const Attributes& attrs) {
    // The attribute alone does not count: the run must hold a reference character.
    if (!attrs.note || text.find(kNoteReference) == std::u16string_view::npos) return;
    (attrs.note->endnote ? endnotes : footnotes).insert(attrs.note->id);
  });
  std::erase_if(doc.footnotes, [&](const auto& note) { return !footnotes.count(note.first); });
  std::erase_if(doc.endnotes, [&](const auto& note) { return !endnotes.count(note.first); });
}

}  // namespace engine::model
