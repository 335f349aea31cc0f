#pragma once
// Laid-out pages drawn to PDF with cairo: the glyphs of the layout in their fonts (embedded and
// subset by cairo), underline and strike-through, paragraph borders and shading, table cell
// borders, inline pictures, and the revision marks as the application's options ask for them.

#include <optional>
#include <string>
#include <vector>

#include "engine/common/write_error.h"
#include "engine/layout/laid_out.h"
#include "engine/model/document.h"
#include "engine/render/revision_marks.h"

namespace engine::render {

struct PdfOptions {
  std::string title;   // document information: Title
  std::string author;  // document information: Author
  // Replace a file at the target path (a drawing made again); false keeps it and reports it.
  bool replace_existing = true;
};

// Draws `pages` (laid out from `doc`, with glyph runs) into a new PDF file at `path`, one PDF
// page per laid-out page, each of its own size. The document supplies what the runs do not
// carry: paragraph borders and shading, tables, pictures, revision authors and property
// changes. The file is written atomically (engine/common/atomic_file.h). Returns the error, if
// any: the PDF could not be drawn (stage Build) or the file not written.
[[nodiscard]] std::optional<engine::WriteError> WritePdf(const model::Document& doc,
                                                         const std::vector<layout::LaidOutPage>& pages,
                                                         const RevisionMarks& marks, const std::string& path,
                                                         const PdfOptions& options = {});

// Lays `doc` out with the real fonts and draws it (the above).
[[nodiscard]] std::optional<engine::WriteError> WritePdf(const model::Document& doc, const RevisionMarks& marks,
                                                         const std::string& path, const PdfOptions& options = {});

// The drawing alone, into `bytes` (for a caller that writes the file itself); the error of the
// drawing (stage Build, naming `name`), if any.
[[nodiscard]] std::optional<engine::WriteError> DrawPdf(const model::Document& doc,
                                                        const std::vector<layout::LaidOutPage>& pages,
                                                        const RevisionMarks& marks, const std::string& name,
                                                        const PdfOptions& options, std::string& bytes);
// Lays `doc` out with the real fonts and draws it into `bytes`.
[[nodiscard]] std::optional<engine::WriteError> DrawPdf(const model::Document& doc, const RevisionMarks& marks,
                                                        const std::string& name, const PdfOptions& options,
                                                        std::string& bytes);

}  // namespace engine::render
