/*
 * Checks the conversion of Windows file times, 100-nanosecond ticks since 1601, into system_clock
 * time points. One table pins exact results on both sides of 1970, and a second test feeds ticks
 * that the clock cannot hold. Its limits are computed from the clock itself, because the
 * resolution of system_clock differs between standard libraries.
 */
#include "filesystem/file_time.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarvel::filesystem {
namespace {

using std::chrono::microseconds;
using std::chrono::system_clock;

constexpr std::uint64_t ticks_at_1970 = 116444736000000000ULL;

TEST(FileTime, ConvertsToTheSystemClockToTheMicrosecond) {
  struct row {
    const char* name;
    std::uint64_t ticks;
    std::int64_t expected_microseconds;
  };
  // 10000015 ticks are 1.0000015 seconds; the last 5 ticks are half a microsecond and are dropped,
  // leaving 1000001. The rows before 1970 need a signed difference, as an unsigned one would wrap.
  const std::vector<row> rows = {
      {"the epoch", ticks_at_1970, 0},
      {"one second and a half microsecond", ticks_at_1970 + 10000015, 1000001},
      {"2026-12-21 00:00:00", ticks_at_1970 + 17978112000000000ULL, 1797811200000000LL},
      {"one second before the epoch", ticks_at_1970 - 10000000, -1000000},
      {"1700-01-01", 31241376000000000ULL, -8520336000000000LL},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    system_clock::time_point result;
    ASSERT_TRUE(file_time_to_time_point(r.ticks, result));
    EXPECT_EQ(std::chrono::duration_cast<microseconds>(result.time_since_epoch()).count(), r.expected_microseconds);
    EXPECT_EQ(result.time_since_epoch() % microseconds(1), system_clock::duration::zero());
  }
}

TEST(FileTime, RefusesATimeOutsideTheClock) {
  const microseconds clock_limit = std::chrono::duration_cast<microseconds>(system_clock::duration::max());
  // Ten ticks make a microsecond, and the extra 10000000 ticks go one second past the limit.
  const std::uint64_t ticks_beyond =
      ticks_at_1970 + static_cast<std::uint64_t>(clock_limit.count()) * 10 + 10000000;
  const std::uint64_t ticks_before = ticks_at_1970 - static_cast<std::uint64_t>(clock_limit.count()) * 10 - 10000000;
  const system_clock::time_point untouched = system_clock::time_point(std::chrono::hours(1));
  std::vector<std::uint64_t> outside = {ticks_beyond, ticks_before, ~std::uint64_t{0}};
  // 1601 lies outside a clock that counts nanoseconds in 64 bits.
  if (static_cast<std::uint64_t>(clock_limit.count()) * 10 < ticks_at_1970) outside.push_back(0);
  for (std::uint64_t ticks : outside) {
    SCOPED_TRACE(ticks);
    // A refused conversion must leave the output alone, so it starts at a recognizable value, one
    // hour after the epoch.
    system_clock::time_point result = untouched;
    EXPECT_FALSE(file_time_to_time_point(ticks, result));
    EXPECT_EQ(result, untouched);
  }
}

}  // namespace
}  // namespace quarvel::filesystem
