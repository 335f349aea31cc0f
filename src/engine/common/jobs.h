#pragma once
// The threads the engine's independent work may use (parts of a package compressed side by
// side, ...). What is computed never depends on their number: only how fast.

#include <cstddef>
#include <functional>

namespace engine {

// The number of threads: the cores the process may run on, or what SetJobs set.
int Jobs();
// Sets it; below 1: the cores again.
void SetJobs(int jobs);

// Calls fn(i) for every i in [0, n), on up to Jobs() threads (`threads` when it is 1 or more;
// the calling one among them), and returns when all calls have returned. An exception of a call
// is thrown here, after the rest have finished (the first by index when several throw).
void ParallelFor(std::size_t n, const std::function<void(std::size_t)>& fn, int threads = 0);

}  // namespace engine
