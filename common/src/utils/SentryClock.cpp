/*
 * Supplies time and random numbers through two atomic function pointers. Each reader tries its
 * override first and falls back to the system source when the pointer is null.
 */
#include "utils/SentryClock.h"

#include <atomic>
#include <chrono>
#include <random>

namespace sentry {

namespace {

// Constant-initialised, so readable during static initialisation and at exit.
std::atomic<MillisecondClock> clockOverride{nullptr};
std::atomic<RandomIntSource> randomOverride{nullptr};

}  // namespace

void setMillisecondClock(MillisecondClock clock) noexcept { clockOverride.store(clock); }

void setRandomIntSource(RandomIntSource source) noexcept { randomOverride.store(source); }

std::int64_t currentTimeMs() {
  // The pointer is loaded once into a local, so a concurrent reset to null cannot fall between the
  // test and the call.
  if (MillisecondClock clock = clockOverride.load()) return clock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::int64_t currentTimeSeconds() {
  // The override counts milliseconds: 1999 gives 1.
  if (MillisecondClock clock = clockOverride.load()) return clock() / 1000;
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Needs lo <= hi, which std::uniform_int_distribution requires; equal bounds return that value.
int randomInt(int lo, int hi) {
  if (RandomIntSource source = randomOverride.load()) return source(lo, hi);
  std::random_device device;
  std::mt19937 generator(device());
  return std::uniform_int_distribution<int>(lo, hi)(generator);
}

}  // namespace sentry
