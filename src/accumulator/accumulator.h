#pragma once
// The AutoText accumulator: formatted pieces of text collected across documents in one AutoText
// entry of the Normal template, in the order they arrive. A second entry carries one piece in
// transit. Text moves only through these entries, inserted as rich text.
//
// Every operation works on the active document and its selection and passes any failing host
// call on to its caller. An operation that fails while the collected content lives only in its
// temporary document first stores that content back, closes the temporary document, deletes
// the piece in transit and so returns to the working copy; then it fails as before.

#include "host/host.h"

namespace accumulator {

inline constexpr const char* AccumulatorEntry = "###xxx###yyy###zzz";
inline constexpr const char* ScratchEntry = "###xxx###yyy###zzz###tmp";

// The module references every operation works through.
struct Refs {
  host::Application refwa;          // the attached application
  host::Documents refd;             // its documents
  host::AutoTextEntries refa;       // the Normal template's AutoText entries
};

// Copies the active (source) document's whole main text, with formatting and revision marks,
// into a new document, which is then the active document. The source's selection ends as an
// insertion point at its start.
void CreateWorkingCopy(const Refs& refs);

// Appends the active document's selection to AccumulatorEntry. The active document and its
// selection are as before afterwards.
void AppendSelectionToAccumulator(const Refs& refs);
// The same for `range`, which may lie in any story of the active document.
void AppendRangeToAccumulator(const Refs& refs, const host::Range& range);

// Moves the accumulated content into a new temporary document, which becomes active, with the
// insertion point after the content; AccumulatorEntry no longer exists. Pair with
// CloseAccumulator.
void OpenAccumulator(const Refs& refs);

// Stores the active temporary document's whole main text as AccumulatorEntry and closes the
// document unsaved; the document active before it is active again.
void CloseAccumulator(const Refs& refs);

// Runs `steps`, which write into the open accumulator (the active temporary document). When one
// of them fails, the accumulator is closed first, keeping what the document holds; then the
// failure passes on.
template <class Steps>
void WhileOpen(const Refs& refs, Steps steps) {
  try {
    steps();
  } catch (const host::Error&) {
    CloseAccumulator(refs);
    throw;
  }
}

}  // namespace accumulator
