#pragma once
// Laid-out pages drawn to PDF with cairo: the glyphs of the layout in their fonts (embedded and
// subset by cairo), underline and strike-through, paragraph borders and shading, table cell
// borders, inline pictures, and the revision marks as the application's options ask for them.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/layout/laid_out.h"
#include "engine/model/document.h"

namespace engine::render {

// Word's values for the revision-mark options and colour indices.
inline constexpr std::int32_t kInsertedMarkNone = 0, kInsertedMarkBold = 1, kInsertedMarkItalic = 2,
                              kInsertedMarkUnderline = 3, kInsertedMarkDoubleUnderline = 4;
inline constexpr std::int32_t kDeletedMarkHidden = 0, kDeletedMarkStrikeThrough = 1, kDeletedMarkCaret = 2,
                              kDeletedMarkPound = 3;
inline constexpr std::int32_t kPropertiesMarkNone = 0, kPropertiesMarkBold = 1, kPropertiesMarkItalic = 2,
                              kPropertiesMarkUnderline = 3, kPropertiesMarkDoubleUnderline = 4;
inline constexpr std::int32_t kLinesMarkNone = 0, kLinesMarkLeftBorder = 1, kLinesMarkRightBorder = 2,
                              kLinesMarkOutsideBorder = 3;
inline constexpr std::int32_t kColorByAuthor = -1, kColorAuto = 0, kColorBlack = 1, kColorBlue = 2,
                              kColorRed = 6;

// How revisions are drawn. The defaults: insertions underlined in blue, deletions struck through
// in red, changed formatting double-underlined and changed lines barred in the outside margin,
// both in the automatic colour.
struct RevisionMarks {
  std::int32_t inserted_text_mark = kInsertedMarkUnderline;
  std::int32_t inserted_text_color = kColorBlue;
  std::int32_t deleted_text_mark = kDeletedMarkStrikeThrough;
  std::int32_t deleted_text_color = kColorRed;
  std::int32_t revised_properties_mark = kPropertiesMarkDoubleUnderline;
  std::int32_t revised_properties_color = kColorAuto;
  std::int32_t revised_lines_mark = kLinesMarkOutsideBorder;
  std::int32_t revised_lines_color = kColorAuto;
  // False: the document as it would read with every revision accepted: no marks, deleted text
  // left out (its space on the line stays, as the layout placed it).
  bool show = true;

  // From the eight option values in the application's order (inserted mark, inserted colour,
  // deleted mark, deleted colour, properties mark, properties colour, lines mark, lines colour).
  static RevisionMarks FromOptions(const std::array<std::int32_t, 8>& values, bool show = true);
};

// 0xRRGGBB of a Word colour index (1..16); `fallback` for automatic, by-author or unknown indices.
std::uint32_t ColorIndexRgb(std::int32_t index, std::uint32_t fallback);

struct PdfOptions {
  std::string title;   // document information: Title
  std::string author;  // document information: Author
};

// A PDF that could not be written: the message names the file and the reason.
class RenderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Draws `pages` (laid out from `doc`, with glyph runs) into a new PDF file at `path`, one PDF
// page per laid-out page, each of its own size. The document supplies what the runs do not
// carry: paragraph borders and shading, tables, pictures, revision authors and property
// changes. Throws RenderError when the file cannot be written.
void WritePdf(const model::Document& doc, const std::vector<layout::LaidOutPage>& pages,
              const RevisionMarks& marks, const std::string& path, const PdfOptions& options = {});

// Lays `doc` out with the real fonts and draws it (the above). Returns the number of pages.
int WritePdf(const model::Document& doc, const RevisionMarks& marks, const std::string& path,
             const PdfOptions& options = {});

}  // namespace engine::render
