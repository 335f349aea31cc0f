#pragma once
// What the host asks of a layout: pages and lines of a document's main story, as positions.
// A layout is brought up to date with the document before it is asked (Update), and answers
// from the pages it computed.

#include <cstdint>
#include <memory>

#include "engine/model/document.h"

namespace engine::layout {

using model::Pos;
using model::Span;

// One edit of the main story: [at, at + removed) was replaced by `inserted` characters.
struct Edit {
  Pos at = 0;
  Pos removed = 0;
  Pos inserted = 0;
};

class DocumentLayout {
 public:
  virtual ~DocumentLayout() = default;
  // Lays out `doc` from scratch.
  virtual void Rebuild(const model::Document& doc) = 0;
  // Brings the layout up to date after `edit` turned the previous document into `doc`; redoes
  // the pages from the paragraph that changed and stops where they line up with the old ones.
  virtual void Update(const model::Document& doc, const Edit& edit) = 0;

  virtual std::int32_t PageCount() const = 0;   // at least 1
  virtual std::int32_t PageOf(Pos p) const = 0;  // 1-based page of position p (the end: the last page)
  virtual Pos PageStart(std::int32_t page) const = 0;  // first position of page 1..PageCount()
  // The line holding p: [start, end), end being the start of the next line (a paragraph's last
  // line ends after its mark). A position at the story's end belongs to the last line.
  virtual Span LineAt(Pos p) const = 0;
};

// The test layout: every character one unit wide, `units_per_line` units to a line, a
// paragraph mark ending its line, `lines_per_page` lines to a page; page breaks start a page.
std::unique_ptr<DocumentLayout> MakeFixedMetricLayout(int units_per_line, int lines_per_page);

// The layout with real font metrics (text_layout.h): fonts found through fontconfig by the
// names the document gives, lines broken and pages filled as a word processor does.
std::unique_ptr<DocumentLayout> MakeTextLayout();

}  // namespace engine::layout
