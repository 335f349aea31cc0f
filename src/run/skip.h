#pragma once
// The run's failure policy, in the only two places that catch host errors. A statement whose
// host call fails is abandoned and the run goes on; a test whose host call fails counts as
// passed. Nothing is retried and nothing is reported.

#include <optional>

#include "host/error.h"

namespace run {

// Runs one statement. Whatever it would have assigned keeps its value when it fails. Returns
// the failure, for the one statement whose failure is reported (printing).
template <class Statement>
std::optional<host::Error> Do(Statement&& statement) {
  try {
    statement();
    return std::nullopt;
  } catch (const host::Error& e) {
    return e;
  }
}

// Evaluates the test of a conditional step; true when the test fails.
template <class Condition>
bool Test(Condition&& condition) {
  try {
    return condition();
  } catch (const host::Error&) {
    return true;
  }
}

}  // namespace run
