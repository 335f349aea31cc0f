/*
 * Finds the text element around a revision in two ways: by moving the live selection, which is
 * then clamped and trimmed, or by widening a range without using the selection. Both take the
 * whole row in a table and otherwise share one mapping from the chosen option to a host unit.
 * Lines need extra steps, because their element also takes in neighbouring lines.
 */
#include "selection/selection.h"

namespace selection {

using host::wdCharacter;
using host::wdExtend;
using host::wdLine;
using host::wdMove;
using host::wdRow;
using host::wdWithInTable;

namespace {

// Only ever widens the selection to cover [start, end).
void Clamp(const host::Selection& sel, std::int32_t start, std::int32_t end) {
  if (sel.Start() > start) sel.SetStart(start);
  if (sel.End() < end) sel.SetEnd(end);
}

std::int32_t ElementUnit(const ui::RevisionOptions& options) {
  switch (options.Chosen()) {
    case ui::Element::Sentences: return host::wdSentence;
    case ui::Element::Lines: return host::wdLine;
    case ui::Element::Paragraphs:
    case ui::Element::Pages: break;
  }
  // Pages end up here too and are treated as paragraphs.
  return host::wdParagraph;
}

}  // namespace

void ExtendToElement(const host::Application& app, const ui::RevisionOptions& options, std::int32_t start,
                     std::int32_t end) {
  const std::int32_t unit = ElementUnit(options);
  const bool lines = unit == wdLine;
  host::Selection sel = app.Selection();

  if (sel.Information(wdWithInTable) != host::False) {
    sel.StartOf({.Unit = wdRow, .Extend = wdMove});
    sel.EndOf({.Unit = wdRow, .Extend = wdExtend});
    // Returns before the trimming below, so a row keeps its end-of-row mark.
    Clamp(sel, start, end);
    return;
  }

  sel.SetStart(start);
  sel.SetEnd(sel.Start());
  sel.StartOf({.Unit = unit, .Extend = wdMove});
  bool line_above = false;
  if (lines && sel.Start() != 0) {
    // One character left of a line's start lies on the line above, whose start is then taken.
    sel.MoveLeft({.Unit = wdCharacter, .Extend = wdMove});
    sel.StartOf({.Unit = wdLine, .Extend = wdMove});
    line_above = true;
  }
  sel.EndOf({.Unit = unit, .Extend = wdExtend});
  if (lines) {
    // With a line above, the selection so far covers only that line, so two steps add the
    // revision's line and the one below. Each step crosses into the next line before extending to
    // its end.
    for (int i = 0; i < (line_above ? 2 : 1); ++i) {
      sel.MoveRight({.Unit = wdCharacter, .Extend = wdExtend});
      sel.EndOf({.Unit = wdLine, .Extend = wdExtend});
    }
  }
  Clamp(sel, start, end);
  // Trimming follows clamping, so paragraph marks at the edges of [start, end) can still be
  // dropped.
  TrimParagraphMarks(app);
  if (sel.Information(wdWithInTable) != host::False) TrimRowMarkers(app);
}

}  // namespace selection

namespace selection {

host::Range StoryElement(const host::Range& revision, const ui::RevisionOptions& options) {
  host::Range r = revision;
  if (r.Information(wdWithInTable) != host::False) {
    r.Expand(wdRow);
    return r;
  }
  const std::int32_t unit = ElementUnit(options);
  r.Expand(unit);
  if (unit != wdLine) return r;
  int below = 1;
  if (r.Start() > 0) {
    // Taking in one character of the line above is enough for the expansion to cover that whole
    // line.
    r.SetStart(r.Start() - 1);
    r.Expand(wdLine);
  } else {
    below = 2;
  }
  for (int i = 0; i < below; ++i) {
    r.SetEnd(r.End() + 1);
    r.Expand(wdLine);
  }
  return r;
}

}  // namespace selection
