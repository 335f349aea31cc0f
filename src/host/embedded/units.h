#pragma once
// Table structure, and the units the selection moves by. Private to src/host/embedded.

#include <cstdint>

#include "host/embedded/state.h"

namespace host::embedded {

// --- Tables (tables.cc) -------------------------------------------------------------------------

int TableDepthAt(const Doc& doc, Pos p);  // depth of the paragraph holding p (p clamped into the story)
bool IsRowMark(const Doc& doc, Pos p);
Span RowAt(const Doc& doc, Pos p);        // fails outside a table
// The same in any story.
int TableDepthAt(const Story& story, Pos p);
bool IsRowMark(const Story& story, Pos p);
Span RowAt(const Story& story, Pos p);

// --- Units (units.cc) ---------------------------------------------------------------------------

Span SentenceAt(const Doc& doc, Pos p);
Span SentenceAt(const Story& story, const engine::model::Definitions& defs, Pos p);
Span LineAt(EmbeddedHost::Impl& host, Doc& doc, Pos p);
// The unit holding p: [start, end) as StartOf and EndOf use it.
Span UnitAt(EmbeddedHost::Impl& host, Doc& doc, std::int32_t unit, Pos p);

}  // namespace host::embedded
