// The process's random generator behind hydro_init and hydro_random_buf. Kept
// in a file of its own: these two functions are all it defines.

#include <cstdlib>

#include "hydrogen/hydrogen.h"
#include "hydrogen/random.h"

namespace {

using quarvel::hydrogen::detail::RandomGenerator;

// One generator per thread, as the library keeps it where the compiler allows.
RandomGenerator& seededGenerator() {
    thread_local RandomGenerator generator;
    if (!generator.isSeeded()) {
        uint8_t seedBytes[RandomGenerator::kSeedBytes];
        // Without operating-system randomness every key would be guessable;
        // the library ends the process here too.
        if (!quarvel::hydrogen::detail::readOperatingSystemRandom(seedBytes, sizeof seedBytes)) std::abort();
        generator.seed(seedBytes);
        hydro_memzero(seedBytes, sizeof seedBytes);
    }
    return generator;
}

}  // namespace

extern "C" int hydro_init(void) {
    seededGenerator();
    return 0;
}

extern "C" void hydro_random_buf(void* out, size_t out_len) {
    seededGenerator().draw(static_cast<uint8_t*>(out), out_len);
}
