#pragma once
// The library's random generator: a Gimli state ratcheted after every draw,
// seeded once from the operating system.

#include <cstddef>
#include <cstdint>

#include "hydrogen/gimli.h"

namespace quarvel::hydrogen::detail {

class RandomGenerator {
public:
    static constexpr std::size_t kSeedBytes = kGimliStateBytes;

    // The library's Windows rule: the 48 bytes fill the state and the counter
    // is the complement of their first 8 bytes read little-endian.
    void seed(const std::uint8_t seedBytes[kSeedBytes]);

    bool isSeeded() const { return seeded_; }

    // Each call ends with a ratchet, so calls of 32 then 20 bytes differ from
    // one call of 52.
    void draw(std::uint8_t* out, std::size_t length);

    ~RandomGenerator();

private:
    void ratchet();

    std::uint8_t state_[kGimliStateBytes] = {};
    std::uint64_t counter_ = 0;
    bool seeded_ = false;
};

// Fills buffer from the operating system's random source; false when the
// source gives nothing. Windows: RtlGenRandom (advapi32 SystemFunction036).
bool readOperatingSystemRandom(std::uint8_t* buffer, std::size_t length);

}  // namespace quarvel::hydrogen::detail
