#pragma once
// Table structure, and the units the selection moves by. Private to src/host/embedded.

#include <cstdint>

#include "host/embedded/state.h"

namespace host::embedded {

// --- Tables (tables.cc) -------------------------------------------------------------------------

int TableDepthAt(const Doc& doc, Pos p);  // depth of the paragraph holding p (p clamped into the story)
bool IsRowMark(const Doc& doc, Pos p);
Span RowAt(const Doc& doc, Pos p);        // fails outside a table

// --- Units (units.cc) ---------------------------------------------------------------------------

Span SentenceAt(const Doc& doc, Pos p);
Span LineAt(EmbeddedHost::Impl& host, Doc& doc, Pos p);
// The unit holding p: [start, end) as StartOf and EndOf use it.
Span UnitAt(EmbeddedHost::Impl& host, Doc& doc, std::int32_t unit, Pos p);

}  // namespace host::embedded
