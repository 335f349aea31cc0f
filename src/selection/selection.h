#pragma once
// Moving the working copy's selection from a revision to the text element around it, and off
// the characters a collected piece must not begin or end with.

#include <cstdint>
#include <string>

#include "host/host.h"
#include "ui/frm_rev_choice.h"

namespace selection {

// Widens the selection of the active document to the chosen element (paragraph, sentence,
// three lines; in a table the whole row) around it, covering at least [start, end); then, out of
// a table, trims it. `options` gives the element; pages are not handled here.
void ExtendToElement(const host::Application& app, const ui::RevisionOptions& options, std::int32_t start,
                     std::int32_t end);

// The element around `revision`, a revision's range in a story other than the main text, as a
// range of that story: in a table its row, else the paragraph, the sentence, or three lines (the
// revision's lines with the line above and the line below; the two below on the story's first
// line). `revision` itself is widened.
host::Range StoryElement(const host::Range& revision, const ui::RevisionOptions& options);

// Moves the selection's start past paragraph marks and takes doubled paragraph marks off its
// end; never empties the selection.
void TrimParagraphMarks(const host::Application& app);

// Moves the selection's start and end off table end-of-row marks; may empty the selection.
void TrimRowMarkers(const host::Application& app);

// Selects page `pageNumber` of the working copy `workName` (1..pageCount): from its first
// position up to the next page's first position (less a page break that ends the page), or to
// the end of the document on the last page. Switches the active pane to page layout view.
void SelectPage(const host::Application& app, const host::Documents& refd, const std::string& workName,
                std::int32_t pageNumber, std::int32_t pageCount);

}  // namespace selection
