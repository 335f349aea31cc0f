#pragma once
// A place in the text of a Writer document, counted as the .docx snapshot gives it.

#include <cstdint>

namespace host::libreoffice {

// A place in a document, in one of two forms.
//
// Counted by lines (by_lines): the line ends of the office's own text before the place (its
// text as a string has one '\n' for each paragraph end, cell end and line break, none for a row
// end), in the body or in one cell of a table of the body (`table`, the body's tables counted in
// reading order, and the cell's row and column), and the characters of its paragraph before
// it. The office gives these with a few calls whatever the length of the document; the
// snapshot's main story turns them into its paragraphs (position.h).
//
// Walked (not by_lines): the paragraph it lies in, counted over the main text in reading order
// (the paragraphs of a table's cells row by row, and the end of each table row as one paragraph
// of its own), and the characters before it in that paragraph.
//
// Either way the characters are counted as the snapshot gives them: text by its UTF-16 code
// units, a field by its shown result, a note reference and an inline object as one, anything
// else as none.
struct TextPlace {
  std::int32_t paragraph = 0;
  std::int32_t offset = 0;
  bool in_main_text = true;  // false: in a header, a note, a frame; the place is then the start
  bool by_lines = false;
  std::int32_t lines = 0;
  std::int32_t table = -1;  // -1: in the body itself
  std::int32_t row = 0, column = 0;
};

}  // namespace host::libreoffice
