#pragma once
// `mirabend --list FILE`: every change of a document, one a line: the revisions of the main
// text, then those of the headers and footers, footnotes and endnotes, each story followed by
// the comments anchored in it.

#include <ostream>
#include <string>
#include <vector>

#include "engine/layout/document_layout.h"
#include "engine/model/document.h"
#include "selection/revision_filter.h"

namespace app {

struct ListedRevision {
  int index = 0;         // 1-based, in the listing's order
  // "insertion", "deletion", "format", "move-from", "move-to", "comment"
  std::string kind;
  std::string author;
  std::string date;      // as the file writes it, "" when it gives none
  int page = 0;          // the page the change starts on (a note's: its reference's); 0 when not known
  int start = 0, end = 0;  // positions in its story
  std::string text;      // the changed text (a comment's: the text it is anchored to), marks as glyphs
  std::string story;     // "main", "header", "footer", "footnote 3", "endnote 7"
  // A move's name (move-from and move-to share it); a comment's own text, "reply to N: " before
  // a reply's; "under N" for an insertion that deletion N covers.
  std::string detail;
  std::string context;   // the paragraph the change starts in, marks as glyphs
};

// What a listing keeps (the same filter as a run's).
using ListFilter = selection::RevisionFilter;

// "YYYY-MM-DD", "YYYY-MM-DDThh:mm" or "YYYY-MM-DDThh:mm:ss".
bool IsIsoDate(const std::string& text);

// The changes of `doc` in story order (see the file comment). A revision is a maximal run of
// characters with the same listed kind, author and date; an insertion under another's deletion
// is listed after it as well. Texts are cut at 80 characters unless `full`. Pages come from
// `layout` (laid out for `doc`) when given.
std::vector<ListedRevision> ListRevisions(const engine::model::Document& doc,
                                          const engine::layout::DocumentLayout* layout = nullptr, bool full = false);

enum class ListFormat { Lines, Json, Csv };

// Lines: tab-separated index, kind, author, date, page ("-" when unknown), start, end, text,
// story, detail. Csv: RFC 4180 with a header row, the same fields and the context. Json: an
// object with the changes (the same fields, page null when unknown) and their counts per author
// and per kind.
std::string FormatList(const std::vector<ListedRevision>& revisions, ListFormat format);

struct ListRequest {
  std::string file;
  ListFormat format = ListFormat::Lines;
  bool full = false;
  bool verbose = false;
  ListFilter filter;
};

// Reads the file, lays it out, and prints the changes the filter keeps to `out`; bad input: one
// line on `err`, status 2. With `verbose`, the reader's diagnostics go to `err` as well. Should
// the layout fail, pages are unknown (reported with `verbose`).
int RunList(const ListRequest& request, std::ostream& out, std::ostream& err);

}  // namespace app
