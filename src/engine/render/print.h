#pragma once
// Printing through CUPS: the whole document, one copy, to the default destination of the CUPS
// server the environment names (CUPS_SERVER, the user's and the system's client settings).

#include <optional>
#include <string>

#include "engine/common/write_error.h"
#include "engine/model/document.h"
#include "engine/render/revision_marks.h"

namespace engine::render {

struct PrintResult {
  std::string destination;  // the queue the job went to
  int job_id = 0;
  // Set when the print did not reach a printer: `file` is the title printed, the reason says why
  // in one line ("cannot print: ..."; no default printer, the print server cannot be reached,
  // the job was refused, the PDF could not be made).
  std::optional<engine::WriteError> error;
  bool ok() const { return !error; }
};

// The paper to ask for, in points; zero sizes leave the choice to the queue.
struct Paper {
  double width_pt = 0, height_pt = 0;
};

// Sends the PDF at `pdf_path` as one job titled `title` to the default destination, one copy,
// on `paper` when the queue knows that size.
PrintResult PrintPdf(const std::string& pdf_path, const std::string& title, Paper paper = {});

// Lays `doc` out, draws it to a temporary PDF with `marks` and prints that (PrintPdf) on the
// paper of its first page. The temporary file is removed afterwards.
PrintResult PrintDocument(const model::Document& doc, const RevisionMarks& marks, const std::string& title);

}  // namespace engine::render
