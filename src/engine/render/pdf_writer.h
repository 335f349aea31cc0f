#pragma once
// Laid-out pages drawn to PDF with cairo: the glyphs of the layout in their fonts (embedded and
// subset by cairo), underline and strike-through, paragraph borders and shading, table cell
// borders, inline pictures, and the revision marks as the application's options ask for them.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/layout/laid_out.h"
#include "engine/model/document.h"
#include "engine/model/revision_marks.h"

namespace engine::render {

using model::kColorAuto, model::kColorBlack, model::kColorBlue, model::kColorByAuthor, model::kColorRed;
using model::kDeletedMarkCaret, model::kDeletedMarkHidden, model::kDeletedMarkPound, model::kDeletedMarkStrikeThrough;
using model::kInsertedMarkBold, model::kInsertedMarkDoubleUnderline, model::kInsertedMarkItalic,
    model::kInsertedMarkNone, model::kInsertedMarkUnderline;
using model::kLinesMarkLeftBorder, model::kLinesMarkNone, model::kLinesMarkOutsideBorder, model::kLinesMarkRightBorder;
using model::kPropertiesMarkBold, model::kPropertiesMarkDoubleUnderline, model::kPropertiesMarkItalic,
    model::kPropertiesMarkNone, model::kPropertiesMarkUnderline;

// How revisions are drawn: the application's revision-mark options (model::RevisionMarkOptions,
// whose defaults these are) and whether revisions are shown at all.
struct RevisionMarks : model::RevisionMarkOptions {
  // False: the document as it would read with every revision accepted: no marks, deleted text
  // left out (its space on the line stays, as the layout placed it).
  bool show = true;

  static RevisionMarks FromOptions(const model::RevisionMarkOptions& options, bool show = true) {
    RevisionMarks m;
    static_cast<model::RevisionMarkOptions&>(m) = options;
    m.show = show;
    return m;
  }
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
