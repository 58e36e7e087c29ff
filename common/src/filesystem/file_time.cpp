/*
 * Turns a file time into a system_clock value by shifting the epoch in whole microseconds, scaling
 * back to 100-ns ticks and comparing those with the clock's limits before the final cast.
 */
#include "filesystem/file_time.h"

#include <limits>
#include <ratio>

namespace quarvel::filesystem {

namespace {

using file_time_ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
using clock_duration = std::chrono::system_clock::duration;

constexpr std::int64_t microseconds_from_1601_to_1970 = 11644473600000000;

// A clock unit no longer than a tick makes this cast a division, which cannot overflow. With a
// coarser clock the cast would overflow, and the tick type's own maximum is the tighter limit.
constexpr file_time_ticks largest_ticks_for_clock() {
  if constexpr (std::ratio_less_equal<clock_duration::period, file_time_ticks::period>::value) {
    return std::chrono::duration_cast<file_time_ticks>(clock_duration::max());
  } else {
    return file_time_ticks::max();
  }
}

constexpr file_time_ticks smallest_ticks_for_clock() {
  if constexpr (std::ratio_less_equal<clock_duration::period, file_time_ticks::period>::value) {
    return std::chrono::duration_cast<file_time_ticks>(clock_duration::min());
  } else {
    return file_time_ticks::min();
  }
}

}  // namespace

bool file_time_to_time_point(std::uint64_t ticks_since_1601, std::chrono::system_clock::time_point& out) {
  // Fits: at most 2^64 / 10.
  const auto microseconds_since_1601 = static_cast<std::int64_t>(ticks_since_1601 / 10);
  const std::int64_t microseconds_since_1970 = microseconds_since_1601 - microseconds_from_1601_to_1970;
  constexpr std::int64_t tick_limit = std::numeric_limits<std::int64_t>::max() / 10;
  // Keeps the multiplication by 10 within 64 bits. Input 116444736000000010 becomes
  // 11644473600000001 microseconds, then 1, then 10 ticks after 1970.
  if (microseconds_since_1970 > tick_limit || microseconds_since_1970 < -tick_limit) return false;

  const file_time_ticks since_1970(microseconds_since_1970 * 10);
  if (since_1970 > largest_ticks_for_clock() || since_1970 < smallest_ticks_for_clock()) return false;
  out = std::chrono::system_clock::time_point(std::chrono::duration_cast<clock_duration>(since_1970));
  return true;
}

}  // namespace quarvel::filesystem
