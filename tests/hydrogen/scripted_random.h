#pragma once
// A stand-in for the library's random source, linked into the exes that
// replay recorded runs: it defines hydro_init and hydro_random_buf itself, so
// the archive's own generator is never linked in. It hands out either a given
// queue of bytes or the library generator's stream from a given seed (in place
// of the operating system's seed), and records the length of every draw.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tidewell::test {

void scriptRandomBytes(const std::vector<std::uint8_t>& bytes);
void scriptRandomSeed(const std::vector<std::uint8_t>& seed48);

// Draw lengths since the last script; bytes of a queue not yet handed out.
const std::vector<std::size_t>& scriptedRandomDraws();
std::size_t scriptedRandomBytesLeft();

}  // namespace tidewell::test
