/*
 * Fills a buffer with kernel randomness, through getrandom on Linux and from /dev/urandom
 * elsewhere or when getrandom fails.
 */
#include <cerrno>
#include <cstdio>

#include "hydrogen/random.h"

#if defined(__linux__)
#include <sys/random.h>
#endif

namespace quarvel::hydrogen::detail {

bool readOperatingSystemRandom(std::uint8_t* buffer, std::size_t length) {
#if defined(__linux__)
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = getrandom(buffer + done, length - done, 0);
        if (got < 0) {
            // A signal interrupted the call before it gave any bytes, so the same request is
            // repeated.
            if (errno == EINTR) continue;
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    if (done == length) return true;
#endif
    // Refills from the buffer's first byte.
    std::FILE* source = std::fopen("/dev/urandom", "rb");
    if (source == nullptr) return false;
    const std::size_t got = std::fread(buffer, 1, length, source);
    std::fclose(source);
    return got == length;
}

}  // namespace quarvel::hydrogen::detail
