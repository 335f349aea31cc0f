#pragma once
// A place in the text of a Writer document, counted as the .docx snapshot gives it.

#include <cstdint>

namespace host::libreoffice {

// A place in a document as the office's text is walked: the paragraph it lies in, counted
// over the main text in reading order (the paragraphs of a table's cells row by row, and the
// end of each table row as one paragraph of its own), and the characters before it in that
// paragraph, counted as the .docx snapshot gives them: text by its UTF-16 code units, a field
// by its shown result, a note reference and an inline object as one, anything else as none.
struct TextPlace {
  std::int32_t paragraph = 0;
  std::int32_t offset = 0;
  bool in_main_text = true;  // false: in a header, a note, a frame; the place is then the start
};

}  // namespace host::libreoffice
