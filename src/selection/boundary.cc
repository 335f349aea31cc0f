/*
 * Shrinks the live selection from both ends, one character per step, re-reading its bounds after
 * each move. The loops also stop when the host leaves a bound where it was, since they would
 * otherwise never end.
 */
#include "selection/selection.h"

namespace selection {

namespace {

std::string TextOf(const host::Application& app, std::int32_t a, std::int32_t b) {
  return app.ActiveDocument().Range({.Start = a, .End = b}).Text();
}

bool AtEndOfRowMarker(const host::Application& app, std::int32_t p) {
  return app.ActiveDocument().Range({.Start = p, .End = p}).Information(host::wdAtEndOfRowMarker) != host::False;
}

}  // namespace

void TrimParagraphMarks(const host::Application& app) {
  host::Selection sel = app.Selection();
  for (;;) {
    const std::string first = TextOf(app, sel.Start(), sel.Start() + 1);
    // The second test keeps the last character: a selection holding nothing but paragraph marks
    // shrinks to one mark, not to nothing.
    if (first.find('\r') == std::string::npos || sel.Start() + 1 == sel.End()) break;
    const std::int32_t before = sel.Start();
    sel.SetStart(sel.Start() + 1);
    if (sel.Start() == before) break;
  }
  for (;;) {
    // Looks at two characters so that one closing mark survives: "A\r\r" over [10, 13) ends at 12,
    // leaving "A\r".
    const std::string last = TextOf(app, sel.End() - 2, sel.End());
    if (last.find("\r\r") == std::string::npos || !(sel.End() > sel.Start() + 1)) break;
    const std::int32_t before = sel.End();
    sel.SetEnd(sel.End() - 1);
    if (sel.End() == before) break;
  }
}

void TrimRowMarkers(const host::Application& app) {
  host::Selection sel = app.Selection();
  // Each phase also ends when a step leaves its boundary where it was.
  while (AtEndOfRowMarker(app, sel.Start()) && sel.Start() != sel.End()) {
    const std::int32_t before = sel.Start();
    sel.SetStart(sel.Start() + 1);
    if (sel.Start() == before) break;
  }
  // The end is exclusive, so the last selected position is one before it.
  while (AtEndOfRowMarker(app, sel.End() - 1) && sel.Start() != sel.End()) {
    const std::int32_t before = sel.End();
    sel.SetEnd(sel.End() - 1);
    if (sel.End() == before) break;
  }
}

}  // namespace selection
