/*
 * Gives names to the plain integers that host calls take and return, grouped by the Word
 * enumeration they come from. All are std::int32_t, so the compiler cannot catch a constant used
 * from the wrong group, and the same number means different things in different groups. The values
 * are part of Word's automation interface and must not be renumbered. Two helpers sort story types
 * into headers and footers.
 */
#pragma once
// Word's constants, under Word's names and with Word's values.

#include <cstdint>

namespace host {

// Automation booleans: True is -1, as Word writes and reads it.
inline constexpr std::int32_t True = -1;
// Test automation booleans against False or for nonzero: a C++ true converts to 1, which does not
// equal True.
inline constexpr std::int32_t False = 0;

// WdUnits
inline constexpr std::int32_t wdCharacter = 1;
inline constexpr std::int32_t wdWord = 2;
inline constexpr std::int32_t wdSentence = 3;
inline constexpr std::int32_t wdParagraph = 4;
inline constexpr std::int32_t wdLine = 5;
inline constexpr std::int32_t wdStory = 6;
// Units are not consecutive, so they cannot be looped over or used as a dense index.
inline constexpr std::int32_t wdRow = 10;

// WdMovementType
inline constexpr std::int32_t wdMove = 0;
inline constexpr std::int32_t wdExtend = 1;

// WdCollapseDirection
inline constexpr std::int32_t wdCollapseStart = 1;
// The end is 0 and the start is 1, the reverse of what one might expect, so a zero argument
// collapses to the end.
inline constexpr std::int32_t wdCollapseEnd = 0;

// WdInformation
inline constexpr std::int32_t wdActiveEndPageNumber = 3;
inline constexpr std::int32_t wdNumberOfPagesInDocument = 4;
inline constexpr std::int32_t wdWithInTable = 12;
inline constexpr std::int32_t wdAtEndOfRowMarker = 31;

// WdRevisionType
inline constexpr std::int32_t wdNoRevision = 0;
inline constexpr std::int32_t wdRevisionInsert = 1;
inline constexpr std::int32_t wdRevisionDelete = 2;
inline constexpr std::int32_t wdRevisionProperty = 3;

// WdStoryType: the story a range lies in.
inline constexpr std::int32_t wdMainTextStory = 1;
inline constexpr std::int32_t wdFootnotesStory = 2;
inline constexpr std::int32_t wdEndnotesStory = 3;
// The value 4 is skipped here; in Word it is the comments story.
inline constexpr std::int32_t wdTextFrameStory = 5;
inline constexpr std::int32_t wdEvenPagesHeaderStory = 6;
inline constexpr std::int32_t wdPrimaryHeaderStory = 7;
inline constexpr std::int32_t wdEvenPagesFooterStory = 8;
inline constexpr std::int32_t wdPrimaryFooterStory = 9;
inline constexpr std::int32_t wdFirstPageHeaderStory = 10;
inline constexpr std::int32_t wdFirstPageFooterStory = 11;
// Header types are 6, 7 and 10, with footers at 8 and 9 between them, so a range test such as 6 to
// 10 would take footers for headers.
inline bool IsHeaderStory(std::int32_t type) {
  return type == wdEvenPagesHeaderStory || type == wdPrimaryHeaderStory || type == wdFirstPageHeaderStory;
}
// Footer types are 8, 9 and 11. Main text, notes and text frames fail both tests, so a story that
// is not a header is not necessarily a footer.
inline bool IsFooterStory(std::int32_t type) {
  return type == wdEvenPagesFooterStory || type == wdPrimaryFooterStory || type == wdFirstPageFooterStory;
}

// WdGoToItem, WdGoToDirection
inline constexpr std::int32_t wdGoToPage = 1;
// Equal to wdGoToPage although it is a direction, not an item, so swapping the two arguments would
// go unnoticed.
inline constexpr std::int32_t wdGoToAbsolute = 1;

// WdViewType
inline constexpr std::int32_t wdNormalView = 1;
inline constexpr std::int32_t wdPageView = 3;

// WdWindowState
inline constexpr std::int32_t wdWindowStateNormal = 0;
inline constexpr std::int32_t wdWindowStateMaximize = 1;

// WdParagraphAlignment
inline constexpr std::int32_t wdAlignParagraphLeft = 0;
inline constexpr std::int32_t wdAlignParagraphCenter = 1;

// WdBorderType, WdLineStyle
inline constexpr std::int32_t wdBorderTop = -1;
// Border positions are negative, so they cannot index an array directly.
inline constexpr std::int32_t wdBorderLeft = -2;
inline constexpr std::int32_t wdBorderBottom = -3;
inline constexpr std::int32_t wdBorderRight = -4;
inline constexpr std::int32_t wdBorderHorizontal = -5;
inline constexpr std::int32_t wdLineStyleNone = 0;
inline constexpr std::int32_t wdLineStyleSingle = 1;

// WdUnderline
inline constexpr std::int32_t wdUnderlineNone = 0;
inline constexpr std::int32_t wdUnderlineSingle = 1;
// Double is 3, not 2; in Word, 2 underlines words only.
inline constexpr std::int32_t wdUnderlineDouble = 3;

// WdSaveOptions
inline constexpr std::int32_t wdDoNotSaveChanges = 0;

// Revision marks and colours of the application options
inline constexpr std::int32_t wdInsertedTextMarkNone = 0;
inline constexpr std::int32_t wdInsertedTextMarkBold = 1;
inline constexpr std::int32_t wdInsertedTextMarkItalic = 2;
inline constexpr std::int32_t wdInsertedTextMarkUnderline = 3;
inline constexpr std::int32_t wdInsertedTextMarkDoubleUnderline = 4;
// Zero hides deleted text here, whereas in the groups for inserted text, properties and lines it
// means no mark.
inline constexpr std::int32_t wdDeletedTextMarkHidden = 0;
inline constexpr std::int32_t wdDeletedTextMarkStrikeThrough = 1;
inline constexpr std::int32_t wdDeletedTextMarkCaret = 2;
// From here on the meaning of a number depends on its group: 3 is a pound mark for deletions, but
// an underline for insertions and changed properties.
inline constexpr std::int32_t wdDeletedTextMarkPound = 3;
inline constexpr std::int32_t wdRevisedPropertiesMarkNone = 0;
inline constexpr std::int32_t wdRevisedPropertiesMarkBold = 1;
inline constexpr std::int32_t wdRevisedPropertiesMarkItalic = 2;
inline constexpr std::int32_t wdRevisedPropertiesMarkUnderline = 3;
inline constexpr std::int32_t wdRevisedPropertiesMarkDoubleUnderline = 4;
// These values choose where the mark stands beside changed lines, not how text looks.
inline constexpr std::int32_t wdRevisedLinesMarkNone = 0;
inline constexpr std::int32_t wdRevisedLinesMarkLeftBorder = 1;
inline constexpr std::int32_t wdRevisedLinesMarkRightBorder = 2;
inline constexpr std::int32_t wdRevisedLinesMarkOutsideBorder = 3;

// WdColorIndex
inline constexpr std::int32_t wdByAuthor = -1;
// Neither wdByAuthor (-1) nor wdAuto (0) names a fixed colour, so handle both before using an
// index to look one up; the fixed colours start at 1.
inline constexpr std::int32_t wdAuto = 0;
inline constexpr std::int32_t wdBlack = 1;
inline constexpr std::int32_t wdBlue = 2;
inline constexpr std::int32_t wdTurquoise = 3;
inline constexpr std::int32_t wdBrightGreen = 4;
inline constexpr std::int32_t wdPink = 5;
inline constexpr std::int32_t wdRed = 6;
inline constexpr std::int32_t wdYellow = 7;

}  // namespace host
