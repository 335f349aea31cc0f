/*
 * Both queries work on the active document's live selection. The page query collapses it, so a
 * caller that wants both answers must count first: afterwards the selection is empty and no longer
 * covers the revisions to count.
 */
#include "run/selection_queries.h"

namespace run {

std::int32_t CurrentPageNumber(const host::Application& app) {
  host::Selection sel = app.Selection();
  sel.Collapse(host::wdCollapseStart);
  return sel.Information(host::wdActiveEndPageNumber);
}

std::int32_t CountRevisionsInSelection(const host::Application& app) {
  host::Selection sel = app.Selection();
  host::Range r = app.ActiveDocument().Range({.Start = sel.Start(), .End = sel.End()});
  std::int32_t count = 0;
  for (const host::Revision& x : r.Revisions().Enumerate()) {
    host::Range xr = x.Range();
    if (xr.Start() >= r.Start() && xr.End() <= r.End() &&
        (x.Type() == host::wdRevisionInsert || x.Type() == host::wdRevisionDelete))
      ++count;
  }
  return count;
}

}  // namespace run
