#pragma once
// Fonts a document carries in its package: each one a face of a family the font table names,
// held as the font file's bytes, ready for a font engine to load.

#include <memory>
#include <string>

namespace engine::model {

struct EmbeddedFont {
  std::string family;  // the font table's name for it, which is how runs name it
  bool bold = false, italic = false;
  // The font file (TrueType or OpenType), already de-obfuscated. Shared and never changed, so
  // copies of the definitions and the faces loaded from it can hold it as long as they need.
  std::shared_ptr<const std::string> data;
  friend bool operator==(const EmbeddedFont& a, const EmbeddedFont& b) {
    return a.family == b.family && a.bold == b.bold && a.italic == b.italic &&
           (a.data == b.data || (a.data && b.data && *a.data == *b.data));
  }
};

}  // namespace engine::model
