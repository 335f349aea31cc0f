/*
 * Runs the stretches in order on one shared RunState, and stops early when start-up or the scope
 * step returns false.
 */
#include "run/main.h"

#include "run/run_state.h"

namespace run {

Outcome Main(host::ObjectTable& objects, ui::Toolkit& toolkit, ui::Clock& clock) {
  Outcome outcome;
  Main(objects, toolkit, clock, outcome);
  return outcome;
}

void Main(host::ObjectTable& objects, ui::Toolkit& toolkit, ui::Clock& clock, Outcome& outcome,
          const selection::RevisionFilter& filter, bool show_comments) {
  // Clears whatever an earlier run left in the caller's object.
  outcome = Outcome();
  RunState s(toolkit, clock, outcome, filter, show_comments);
  if (!StartUp(s, objects)) return;
  if (!WorkingCopyAndSearchScope(s)) return;
  RevisionWalk(s);
  StoryWalk(s);
  ResultAssembly(s);
}

}  // namespace run
