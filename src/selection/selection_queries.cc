/*
 * Reads the selection's starting page and counts the insertions and deletions inside it, both
 * counts going through one helper. Asking for the page collapses the selection, so any count of
 * the original selection must come first.
 */
#include "selection/selection_queries.h"

#include <limits>

namespace selection {

namespace {

std::int32_t CountWhollyInside(const host::Application& app, std::int32_t from, std::int32_t to) {
  host::Selection sel = app.Selection();
  host::Range r = app.ActiveDocument().Range({.Start = sel.Start(), .End = sel.End()});
  const std::int32_t start = r.Start();
  const std::int32_t end = r.End();
  std::int32_t count = 0;
  for (const host::Revision& x : r.Revisions().Enumerate()) {
    host::Range xr = x.Range();
    const std::int32_t xs = xr.Start();
    if (xs < start || xr.End() > end) continue;
    // The walk's range tests only where a revision starts: with [20, 40) inside a selection [10,
    // 50), a revision [35, 45) counts and [15, 25) does not.
    if (xs < from || xs >= to) continue;
    if (host::IsInsertionOrDeletion(x.Type())) ++count;
  }
  return count;
}

}  // namespace

std::int32_t CurrentPageNumber(const host::Application& app) {
  host::Selection sel = app.Selection();
  sel.Collapse(host::wdCollapseStart);
  return sel.Information(host::wdActiveEndPageNumber);
}

std::int32_t CountRevisionsInSelection(const host::Application& app) {
  // The widest possible bounds leave the selection as the only limit.
  return CountWhollyInside(app, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
}

std::int32_t CountRevisionsInSelection(const host::Application& app, const host::Range& within) {
  const std::int32_t from = within.Start();
  const std::int32_t to = within.End();
  return CountWhollyInside(app, from, to);
}

}  // namespace selection
