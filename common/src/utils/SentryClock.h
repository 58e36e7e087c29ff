#pragma once
// Where the error-reporting client takes its time and its randomness from:
// the system clock and the operating system's random source, unless a test
// has put a source of its own in their place.
//
// Thread-safety: every function may be called from any thread; replacing a
// source is one atomic store, so a replacement made while another thread
// reads the time takes effect for that thread's next reading.
// Nothing here throws, except randomInt when the random device fails
// (std::random_device's exception).

#include <cstdint>

namespace sentry {

// Milliseconds since 1970-01-01 00:00 UTC.
using MillisecondClock = std::int64_t (*)();
// A value uniform in the closed range [lo, hi].
using RandomIntSource = int (*)(int lo, int hi);

// Null restores the system clock.
void setMillisecondClock(MillisecondClock clock) noexcept;
// Null restores the operating system's random source.
void setRandomIntSource(RandomIntSource source) noexcept;

// The current time in whole milliseconds since 1970, truncated.
std::int64_t currentTimeMs();
// The current time in whole seconds since 1970, truncated.
std::int64_t currentTimeSeconds();

// Uniform in [lo, hi]. From the system source, each call seeds a fresh
// std::mt19937 from std::random_device, so no generator state is shared
// between calls or threads.
int randomInt(int lo, int hi);

}  // namespace sentry
