// The operating system's monotonic time and sleeps, under the real clock
// (clock.cpp): one implementation per platform, chosen by the build
// (system_time_posix.cpp, system_time_windows.cpp).
#pragma once

#include <cstdint>

namespace platform::system_time {

// Nanoseconds on a monotonic clock with an arbitrary origin.
int64_t MonotonicNs();

// Sets up the process for sleeps that wake close to their deadline; called
// by each real clock made.
void PrepareSleeps();

// Sleeps until `monotonic_ns` (on MonotonicNs's scale). Returns false when
// it ended early because a signal or interrupt arrived; the caller then
// looks at the pending signal.
bool SleepUntil(int64_t monotonic_ns);

}  // namespace platform::system_time
