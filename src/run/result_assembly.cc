// Result assembly and shutdown: the working copy emptied and filled with what the accumulator
// collected, printed on request, shown again with the final message; the forms unloaded and the
// module references released.

#include <string>

#include "run/main.h"
#include "run/run_state.h"
#include "run/skip.h"

namespace run {

using accumulator::AccumulatorEntry;

void ResultAssembly(RunState& s) {
  Do([&] { s.refd(s.workName).Content().Delete(); });
  Do([&] { s.refwa.ActiveWindow().SetWindowState(host::wdWindowStateMaximize); });
  Do([&] { s.refa(AccumulatorEntry).Insert({.Where = s.refwa.Selection().Range(), .RichText = true}); });
  Do([&] { s.refa(AccumulatorEntry).Delete(); });
  Do([&] { s.refwa.Selection().Collapse(); });
  if (s.Options().PrintAfterCreating()) {
    if (auto failed = Do([&] { s.refd(s.workName).PrintOut(); })) {
      s.outcome.print_failed = true;
      s.outcome.print_failure = failed->Description();
    }
  }
  s.outcome.ending = Ending::ResultMade;  // known before the application is shown again
  Do([&] { s.refwa.SetVisible(true); });
  // A print that did not happen is said so, never passed over.
  if (s.outcome.print_failed) s.ShowMessage(kPrintFailedNotice + s.outcome.print_failure);
  if (s.Options().Pages())
    s.ShowMessage(kDoneMessage);
  else
    s.ShowMessage(std::to_string(s.nFound) + kRevisionsFoundSuffix);
  Do([&] { s.refwa.SetScreenUpdating(true); });
  Do([&] { s.refwa.ScreenRefresh(); });
  s.forms.UnloadRevChoice();
  s.forms.UnloadText();
  s.refwa = host::Application();
  s.refd = host::Documents();
  s.refa = host::AutoTextEntries();
  s.refrev = host::Revisions();
}

}  // namespace run
