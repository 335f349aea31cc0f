#pragma once
// Time as the run reads it, and the toolkit's blocking wait: injected, so that tests pin both.

#include <cstdint>
#include <ctime>

namespace ui {

inline constexpr std::int32_t WAIT_TIMEOUT = 258;
inline constexpr std::int32_t WAIT_FAILED = -1;  // 0xFFFFFFFF read as signed
inline constexpr std::int32_t INFINITE = -1;
inline constexpr std::uint32_t QS_OLD_ALLINPUT = 0xFF;

class Clock {
 public:
  virtual ~Clock() = default;
  // The local date and time of day now, as the user's regional settings see it.
  virtual std::tm LocalNow() = 0;
  // A millisecond tick count that wraps modulo 2^32, read as signed.
  virtual std::int32_t GetTickCount() = 0;
};

// The machine's clock: localtime and a monotonic millisecond count.
class SystemClock : public Clock {
 public:
  std::tm LocalNow() override;
  std::int32_t GetTickCount() override;
};

// The toolkit's wait for handles or new input, and its message pump.
class MessageWait {
 public:
  virtual ~MessageWait() = default;
  // Blocks until one of `handles` is signalled (returns its index), new input is queued
  // (returns nCount), or `milliseconds` have passed (returns WAIT_TIMEOUT); INFINITE waits
  // without limit. WAIT_FAILED when the wait cannot be made.
  virtual std::int32_t MsgWaitForMultipleObjects(std::int32_t nCount, const std::intptr_t* pHandles,
                                                 bool fWaitAll, std::int32_t dwMilliseconds,
                                                 std::uint32_t dwWakeMask) = 0;
  // Handles every pending window message (the user's clicks run their event procedures here).
  virtual void DoEvents() = 0;
};

}  // namespace ui
