#include "accumulator/accumulator.h"

namespace accumulator {

namespace {

using host::wdCollapseEnd;
using host::wdDoNotSaveChanges;

// What an operation has changed so far, so that a failure can put it back.
struct Progress {
  bool temp_open = false;     // a temporary document is open and active
  bool entry_gone = false;    // AccumulatorEntry deleted, its content only in `temp`
  bool scratch_made = false;  // ScratchEntry added and not yet deleted
};

// Puts the accumulator back into its closed state after a failed step: the content goes back
// into AccumulatorEntry, the temporary document is closed, the piece in transit is dropped.
void Recover(const Refs& refs, const Progress& p) {
  if (p.temp_open) {
    if (p.entry_gone) {
      host::Selection sel = refs.refwa.Selection();
      sel.WholeStory();
      refs.refa.Add({.Name = AccumulatorEntry, .Range = sel.Range()});
    }
    refs.refwa.ActiveDocument().Close({.SaveChanges = wdDoNotSaveChanges});
  }
  if (p.scratch_made) refs.refa.Item(ScratchEntry).Delete();
}

// Runs the steps of one operation; on a failure recovers, then fails with the same error.
template <class Steps>
void Guarded(const Refs& refs, Progress& p, Steps steps) {
  try {
    steps();
  } catch (const host::Error&) {
    Recover(refs, p);
    throw;
  }
}

void OpenSteps(const Refs& refs, Progress& p) {
  refs.refd.Add();
  p.temp_open = true;
  refs.refwa.Selection().WholeStory();
  refs.refa.Item(AccumulatorEntry).Insert({.Where = refs.refwa.Selection().Range(), .RichText = true});
  refs.refa.Item(AccumulatorEntry).Delete();
  p.entry_gone = true;
  refs.refwa.Selection().Collapse(wdCollapseEnd);
}

void CloseSteps(const Refs& refs, Progress& p) {
  refs.refwa.Selection().WholeStory();
  refs.refa.Add({.Name = AccumulatorEntry, .Range = refs.refwa.Selection().Range()});
  p.entry_gone = false;
  refs.refwa.ActiveDocument().Close({.SaveChanges = wdDoNotSaveChanges});
  p.temp_open = false;
}

}  // namespace

void CreateWorkingCopy(const Refs& refs) {
  Progress p;
  Guarded(refs, p, [&] {
    refs.refwa.Selection().WholeStory();
    refs.refa.Add({.Name = ScratchEntry, .Range = refs.refwa.Selection().Range()});
    p.scratch_made = true;
    refs.refwa.Selection().Collapse();
    refs.refd.Add();
    refs.refwa.Selection().WholeStory();
    refs.refa.Item(ScratchEntry).Insert({.Where = refs.refwa.Selection().Range(), .RichText = true});
    refs.refa.Item(ScratchEntry).Delete();
    p.scratch_made = false;
  });
}

void OpenAccumulator(const Refs& refs) {
  Progress p;
  Guarded(refs, p, [&] { OpenSteps(refs, p); });
}

void CloseAccumulator(const Refs& refs) {
  // The active temporary document holds what the accumulator is to contain, and nothing else.
  Progress p{.temp_open = true, .entry_gone = true};
  Guarded(refs, p, [&] { CloseSteps(refs, p); });
}

void AppendSelectionToAccumulator(const Refs& refs) { AppendRangeToAccumulator(refs, refs.refwa.Selection().Range()); }

void AppendRangeToAccumulator(const Refs& refs, const host::Range& range) {
  Progress p;
  Guarded(refs, p, [&] {
    refs.refa.Add({.Name = ScratchEntry, .Range = range});
    p.scratch_made = true;
    OpenSteps(refs, p);
    refs.refa.Item(ScratchEntry).Insert({.Where = refs.refwa.Selection().Range(), .RichText = true});
    refs.refa.Item(ScratchEntry).Delete();
    p.scratch_made = false;
    CloseSteps(refs, p);
  });
}

}  // namespace accumulator
