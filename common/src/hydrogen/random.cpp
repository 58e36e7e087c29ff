#include "hydrogen/random.h"

#include <cstring>

#include "hydrogen/hydrogen.h"

namespace quarvel::hydrogen::detail {

void RandomGenerator::seed(const std::uint8_t seedBytes[kSeedBytes]) {
    std::memcpy(state_, seedBytes, kSeedBytes);
    counter_ = ~load64le(state_);
    gimliPermuteTagged(state_, kTagNone);
    ratchet();
    seeded_ = true;
}

void RandomGenerator::ratchet() {
    std::memset(state_, 0, kGimliRateBytes);
    store64le(state_, counter_);
    ++counter_;
    gimliPermuteTagged(state_, kTagNone);
}

void RandomGenerator::draw(std::uint8_t* out, std::size_t length) {
    for (std::size_t done = 0; done < length; done += kGimliRateBytes) {
        gimliPermuteTagged(state_, kTagNone);
        const std::size_t chunk = length - done < kGimliRateBytes ? length - done : kGimliRateBytes;
        std::memcpy(out + done, state_, chunk);
    }
    ratchet();
}

RandomGenerator::~RandomGenerator() { hydro_memzero(state_, sizeof state_); }

}  // namespace quarvel::hydrogen::detail
