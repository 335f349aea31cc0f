// Start-up and preconditions: attach to the running word processor, take the module references,
// end with a notice when there is no document or no revision, and record the source's selection.

#include <string>

#include "run/run_state.h"
#include "run/skip.h"

namespace run {

bool StartUp(RunState& s, host::ObjectTable& objects) {
  std::int32_t attach_error = 0;
  if (auto failed = Do([&] { s.refwa = objects.GetObject("Word.Application"); })) attach_error = failed->Number();
  if (attach_error != 0) {
    s.ShowMessage(std::string("This program can be run from LibreOffice Writer only !!!") + " " + "(" + "Error # " +
                  std::to_string(attach_error) + ")");
    attach_error = 0;
    return s.End(Ending::NoWordProcessor);
  }
  s.forms.SetApplication(s.refwa);

  Do([&] { s.refd = s.refwa.Documents(); });
  Do([&] { s.refa = s.refwa.NormalTemplate().AutoTextEntries(); });
  if (Test([&] { return s.refd.Count() == 0; })) {
    s.ShowMessage(kNoDocumentMessage);
    return s.End(Ending::NoDocument);
  }
  Do([&] { s.refrev = s.refwa.Selection().Range().Revisions(); });
  Do([&] { s.srcFullName = s.refwa.ActiveDocument().FullName(); });
  // Revisions in the notes, headers or footers alone are revisions too.
  if (Test([&] {
        return s.refd(s.srcFullName).Range().Revisions().Count() == 0 &&
               !StoriesHoldRevisions(s, s.refd(s.srcFullName), false);
      })) {
    s.ShowMessage(kNoRevisionMessage);
    return s.End(Ending::NoRevisions);
  }
  Do([&] { s.startPos = s.refwa.Selection().Start(); });
  Do([&] { s.endPos = s.refwa.Selection().End(); });
  return true;
}

}  // namespace run
