#pragma once
// X25519 as the library computes it: RFC 7748 clamping of the scalar, but the
// peer's u-coordinate read as a full 256-bit number and reduced mod p (bit 255
// is not masked off). Constant time in the scalar and the point: no branch or
// table look-up depends on either.

#include <cstdint>

namespace quarvel::hydrogen::detail {

// out = X25519(clamp(scalar), point). False when the result is all zero (a
// low-order point); out is written either way.
bool x25519(std::uint8_t out[32], const std::uint8_t scalar[32], const std::uint8_t point[32]);

// out = X25519(clamp(scalar), 9): the public key of a raw 32-byte secret.
bool x25519Base(std::uint8_t out[32], const std::uint8_t scalar[32]);

}  // namespace quarvel::hydrogen::detail
