#include "run/main.h"

#include "run/run_state.h"

namespace run {

Outcome Main(host::ObjectTable& objects, ui::Toolkit& toolkit, ui::Clock& clock) {
  Outcome outcome;
  Main(objects, toolkit, clock, outcome);
  return outcome;
}

void Main(host::ObjectTable& objects, ui::Toolkit& toolkit, ui::Clock& clock, Outcome& outcome) {
  outcome = Outcome();
  RunState s(toolkit, clock, outcome);
  if (!StartUp(s, objects)) return;
  if (!WorkingCopyAndSearchScope(s)) return;
  RevisionWalk(s);
  ResultAssembly(s);
}

}  // namespace run
