#pragma once
// Two facts about the selection of the active document.

#include <cstdint>

#include "host/host.h"

namespace run {

// The page on which the selection starts. Collapses the selection to its start first.
std::int32_t CurrentPageNumber(const host::Application& app);

// The insertions and deletions lying wholly inside the selection. Leaves the selection alone.
std::int32_t CountRevisionsInSelection(const host::Application& app);

}  // namespace run
