#include "hydrogen/gimli.h"

namespace quarvel::hydrogen::detail {

namespace {

std::uint32_t rotateLeft(std::uint32_t value, unsigned bits) {
    return (value << bits) | (value >> (32 - bits));
}

}  // namespace

std::uint32_t load32le(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

void store32le(std::uint8_t* bytes, std::uint32_t value) {
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
    bytes[2] = static_cast<std::uint8_t>(value >> 16);
    bytes[3] = static_cast<std::uint8_t>(value >> 24);
}

std::uint64_t load64le(const std::uint8_t* bytes) {
    return static_cast<std::uint64_t>(load32le(bytes)) | (static_cast<std::uint64_t>(load32le(bytes + 4)) << 32);
}

void store64le(std::uint8_t* bytes, std::uint64_t value) {
    store32le(bytes, static_cast<std::uint32_t>(value));
    store32le(bytes + 4, static_cast<std::uint32_t>(value >> 32));
}

void gimliPermute(std::uint8_t state[kGimliStateBytes]) {
    std::uint32_t word[12];
    for (int i = 0; i < 12; ++i) word[i] = load32le(state + 4 * i);

    for (std::uint32_t round = 24; round > 0; --round) {
        for (int column = 0; column < 4; ++column) {
            const std::uint32_t x = rotateLeft(word[column], 24);
            const std::uint32_t y = rotateLeft(word[4 + column], 9);
            const std::uint32_t z = word[8 + column];
            word[8 + column] = x ^ (z << 1) ^ ((y & z) << 2);
            word[4 + column] = y ^ x ^ ((x | z) << 1);
            word[column] = z ^ y ^ ((x & y) << 3);
        }
        if ((round & 3) == 0) {
            std::uint32_t t = word[0];
            word[0] = word[1];
            word[1] = t;
            t = word[2];
            word[2] = word[3];
            word[3] = t;
            word[0] ^= 0x9e377900u ^ round;
        } else if ((round & 3) == 2) {
            std::uint32_t t = word[0];
            word[0] = word[2];
            word[2] = t;
            t = word[1];
            word[1] = word[3];
            word[3] = t;
        }
    }

    for (int i = 0; i < 12; ++i) store32le(state + 4 * i, word[i]);
}

void gimliPermuteTagged(std::uint8_t state[kGimliStateBytes], std::uint8_t tag) {
    state[kGimliStateBytes - 1] ^= tag;
    gimliPermute(state);
}

void gimliPad(std::uint8_t state[kGimliStateBytes], std::size_t position, std::uint8_t domain) {
    state[position] ^= static_cast<std::uint8_t>((domain << 1) | 1);
    state[kGimliRateBytes - 1] ^= 0x80;
}

}  // namespace quarvel::hydrogen::detail
