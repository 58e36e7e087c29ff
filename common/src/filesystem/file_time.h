#pragma once
// Converting a Windows file time (100-ns ticks since 1601-01-01 UTC) to the
// system clock. The clock's own unit is not assumed (this toolchain's counts
// nanoseconds), and a time outside the clock's range is refused, never
// wrapped into another date.

#include <chrono>
#include <cstdint>

namespace quarvel::filesystem {

// Microsecond resolution: the last decimal of the tick count is dropped.
// False, out untouched, when the time does not fit the clock.
bool file_time_to_time_point(std::uint64_t ticks_since_1601, std::chrono::system_clock::time_point& out);

}  // namespace quarvel::filesystem
