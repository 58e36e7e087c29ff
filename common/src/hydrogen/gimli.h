#pragma once
// The 48-byte Gimli permutation and the library's tagged use of it, on which
// the hash, the secretbox and the random generator are built.

#include <cstddef>
#include <cstdint>

namespace quarvel::hydrogen::detail {

constexpr std::size_t kGimliStateBytes = 48;
constexpr std::size_t kGimliRateBytes = 16;

// Domain tags XORed into the last state byte before each permutation.
enum GimliTag : std::uint8_t {
    kTagNone = 0x00,
    kTagHeader = 0x01,
    kTagPayload = 0x02,
    kTagFinal = 0x08,
    kTagFinal0 = 0xf8,
    kTagKey0 = 0xfe,
    kTagKey = 0xff,
};

// All 24 rounds, words read and written little-endian whatever the host.
void gimliPermute(std::uint8_t state[kGimliStateBytes]);

// state[47] ^= tag, then the permutation: every permutation of the library
// goes through this.
void gimliPermuteTagged(std::uint8_t state[kGimliStateBytes], std::uint8_t tag);

// Padding of a last block of `position` bytes (0..15): domain 0 for the
// authenticated encryption, 0x0f for the hash output.
enum GimliDomain : std::uint8_t { kDomainAead = 0x00, kDomainXof = 0x0f };
void gimliPad(std::uint8_t state[kGimliStateBytes], std::size_t position, std::uint8_t domain);

std::uint32_t load32le(const std::uint8_t* bytes);
void store32le(std::uint8_t* bytes, std::uint32_t value);
std::uint64_t load64le(const std::uint8_t* bytes);
void store64le(std::uint8_t* bytes, std::uint64_t value);

}  // namespace quarvel::hydrogen::detail
