/*
 * Shares out the indices of a loop through one atomic counter to threads that live only for that
 * call, their number taken from a process-wide setting that falls back to the CPU affinity mask.
 */
#include "engine/common/jobs.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace engine {

namespace {

std::atomic<int> g_jobs{0};

// The cores this process may run on (taskset, a container's share), not all of the machine's.
int Cores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

}  // namespace

int Jobs() {
  const int j = g_jobs.load(std::memory_order_relaxed);
  return j > 0 ? j : Cores();
}

void SetJobs(int jobs) { g_jobs.store(jobs > 0 ? jobs : 0, std::memory_order_relaxed); }

void ParallelFor(std::size_t n, const std::function<void(std::size_t)>& fn, int on) {
  const std::size_t threads = std::min<std::size_t>(n, static_cast<std::size_t>(on > 0 ? on : Jobs()));
  std::vector<std::exception_ptr> errors(n);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    // fetch_add gives each index to a single thread, so errors[i] has one writer and needs no
    // lock; the joins below make the slots readable to the caller.
    for (std::size_t i; (i = next.fetch_add(1)) < n;) {
      try {
        fn(i);
      } catch (...) {
        errors[i] = std::current_exception();
      }
    }
  };
  std::vector<std::thread> pool;
  // Counts from 1 because the calling thread is a worker too: n = 3 with 8 threads allowed starts
  // two.
  for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}

}  // namespace engine
