// Hex codecs with the library's contract, including its quirks: a short input
// decodes to a short count rather than an error, and an output buffer that is
// too small for bin2hex ends the process.

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "hydrogen/hydrogen.h"

namespace {

// Value of a hex digit, or -1. Hex text here is never secret, so a plain
// comparison chain is fine.
int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

extern "C" char* hydro_bin2hex(char* hex, size_t hex_maxlen, const uint8_t* bin, size_t bin_len) {
    if (bin_len >= SIZE_MAX / 2 || hex_maxlen < bin_len * 2 + 1) std::abort();
    for (size_t i = 0; i < bin_len; ++i) {
        // Branch-free digit choice: ciphertext and keys pass through here.
        const unsigned high = bin[i] >> 4;
        const unsigned low = bin[i] & 0x0f;
        hex[2 * i] = static_cast<char>(87u + high + (((high - 10u) >> 8) & ~38u));
        hex[2 * i + 1] = static_cast<char>(87u + low + (((low - 10u) >> 8) & ~38u));
    }
    hex[bin_len * 2] = '\0';
    return hex;
}

extern "C" int hydro_hex2bin(uint8_t* bin, size_t bin_maxlen, const char* hex, size_t hex_len, const char* ignore,
                             const char** hex_end_p) {
    size_t binPosition = 0;
    size_t hexPosition = 0;
    bool haveHighNibble = false;
    unsigned highNibble = 0;
    bool failed = false;

    for (; hexPosition < hex_len; ++hexPosition) {
        const char c = hex[hexPosition];
        const int value = hexDigitValue(c);
        if (value < 0) {
            // Ignored characters may only stand between whole bytes.
            if (!haveHighNibble && ignore != nullptr && c != '\0' && std::strchr(ignore, c) != nullptr) continue;
            break;
        }
        if (!haveHighNibble) {
            highNibble = static_cast<unsigned>(value);
            haveHighNibble = true;
            continue;
        }
        if (binPosition >= bin_maxlen) {
            // The byte that does not fit is left unconsumed.
            --hexPosition;
            haveHighNibble = false;
            errno = ERANGE;
            failed = true;
            break;
        }
        bin[binPosition++] = static_cast<uint8_t>((highNibble << 4) | static_cast<unsigned>(value));
        haveHighNibble = false;
    }
    if (haveHighNibble) {
        // An odd digit out: it is not consumed.
        --hexPosition;
        errno = EINVAL;
        failed = true;
    }
    if (hex_end_p != nullptr) {
        *hex_end_p = hex + hexPosition;
    } else if (hexPosition != hex_len) {
        errno = EINVAL;
        failed = true;
    }
    return failed ? -1 : static_cast<int>(binPosition);
}
