/*
 * Sets a ceiling on model units from the file's size and refuses the document once the running
 * total passes it.
 */
#include "engine/ooxml/model_budget.h"

#include <algorithm>
#include <string>

#include "engine/ooxml/package.h"

namespace engine::ooxml {

ModelBudget::ModelBudget(const ReadLimits& limits, std::uint64_t file_bytes)
    : per_byte_(limits.model_per_byte), floor_(limits.model_floor), budget_(std::max(floor_, per_byte_ * file_bytes)) {}

void ModelBudget::Count(std::uint64_t units) {
  // fetch_add returns the total before this call, so adding units gives this caller's own new
  // total; one equal to budget_ still passes.
  if (used_.fetch_add(units) + units <= budget_) return;
  throw InputError("", "document too large: over " + std::to_string(budget_ / 1000000) +
                           " million characters and runs (" + std::to_string(per_byte_) + " per byte of the file, at least " +
                           std::to_string(floor_ / 1000000) + " million)");
}

}  // namespace engine::ooxml
