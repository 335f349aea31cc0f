#pragma once
// Two facts about the selection of the active document, which the revision walk and the
// revision note both read. Both fail like the host calls they make.

#include <cstdint>

#include "host/host.h"

namespace selection {

// The page (from 1) on which the selection starts. Collapses the selection to its start first.
std::int32_t CurrentPageNumber(const host::Application& app);

// The insertions and deletions lying wholly inside the selection (both bounds inclusive).
// Revisions that only overlap it, and other kinds, do not count. Leaves the selection alone.
std::int32_t CountRevisionsInSelection(const host::Application& app);

// The same, counting only revisions that start inside `within` (the range a walk visits).
std::int32_t CountRevisionsInSelection(const host::Application& app, const host::Range& within);

}  // namespace selection
