#pragma once
// Ending the process at once, its memory taken apart after it has ended.

namespace app {

// Ends the process with `status`, as std::_Exit does (no destructors, no flushing: the caller
// flushes what it wrote), without waiting for the system to take the process's memory apart:
// a helper that shares that memory and is ended with the process does it afterwards, so that
// whoever waits for the process (the user's shell, a benchmark) sees it end at once. With the
// office's libraries and the run's memory mapped, the taking apart kept an attached run alive
// 3 to 4 ms after the result was shown. Sanitizer builds end as std::_Exit does.
[[noreturn]] void ExitNow(int status);

}  // namespace app
