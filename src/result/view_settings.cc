/*
 * Sets how revisions look on screen and in print, through the active document, its window and the
 * application-wide options.
 */
#include "result/result.h"

namespace result {

// The run calls this before it makes the working copy, so the document changed here is the source.
void ApplyRevisionViewSettings(const host::Application& refwa) {
  refwa.ActiveDocument().SetTrackRevisions(false);
  refwa.ActiveDocument().SetPrintRevisions(true);
  refwa.ActiveDocument().SetShowRevisions(true);
  refwa.ActiveWindow().View().SetShowFieldCodes(false);
  refwa.ActiveWindow().View().SetShowParagraphs(true);
  refwa.ActiveWindow().View().SetShowSpaces(true);
  host::Options options = refwa.Options();
  options.SetInsertedTextMark(host::wdInsertedTextMarkUnderline);
  options.SetInsertedTextColor(host::wdBlue);
  options.SetDeletedTextMark(host::wdDeletedTextMarkStrikeThrough);
  options.SetDeletedTextColor(host::wdRed);
  options.SetRevisedPropertiesMark(host::wdRevisedPropertiesMarkDoubleUnderline);
  options.SetRevisedPropertiesColor(host::wdAuto);
  options.SetRevisedLinesMark(host::wdRevisedLinesMarkOutsideBorder);
  options.SetRevisedLinesColor(host::wdAuto);
  // Last, because the settings above can move page breaks, and the notes quote page numbers.
  refwa.ActiveDocument().Repaginate();
}

}  // namespace result
