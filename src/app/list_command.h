#pragma once
// `mirabend --list FILE`: the revisions of a document's main text, one a line.

#include <ostream>
#include <string>
#include <vector>

#include "engine/layout/document_layout.h"
#include "engine/model/document.h"

namespace app {

struct ListedRevision {
  int index = 0;         // 1-based, in document order
  std::string kind;      // "insertion", "deletion", "format"
  std::string author;
  std::string date;      // as the file writes it, "" when it gives none
  int page = 0;          // the page the revision starts on; 0 when no layout answered
  int start = 0, end = 0;
  std::string text;      // at most 80 characters, marks shown as glyphs
};

// The revisions of `doc`'s main story: maximal runs of one listed kind, author and date. Pages
// come from `layout` (laid out for `doc`) when given.
std::vector<ListedRevision> ListRevisions(const engine::model::Document& doc,
                                          const engine::layout::DocumentLayout* layout = nullptr);

// Tab-separated lines (index, kind, author, date, page, start, end, text), or a JSON array.
std::string FormatList(const std::vector<ListedRevision>& revisions, bool json);

// Reads `file`, lays it out, and prints its revisions to `out`; bad input: one line on `err`,
// status 2. With `verbose`, the reader's diagnostics go to `err` as well. Should the layout
// fail, the page column shows "-" (reported with `verbose`).
int RunList(const std::string& file, bool json, bool verbose, std::ostream& out, std::ostream& err);

}  // namespace app
