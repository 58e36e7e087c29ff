#include "hydrogen/x25519.h"

#include <cstring>

#include "hydrogen/hydrogen.h"

namespace quarvel::hydrogen::detail {

namespace {

// An element of GF(2^255 - 19) as sixteen signed limbs of nominally 16 bits,
// value = sum(limb[i] * 2^(16 i)). Limbs are allowed to run outside 16 bits
// between carries; only toBytes() gives the canonical form.
struct FieldElement {
    std::int64_t limb[16];
};

constexpr std::int64_t kLimbRadix = 65536;

void carry(FieldElement& a) {
    for (int i = 0; i < 16; ++i) {
        // Arithmetic shift: floor division by 2^16, also for negative limbs.
        const std::int64_t high = a.limb[i] >> 16;
        a.limb[i] -= high * kLimbRadix;
        if (i < 15)
            a.limb[i + 1] += high;
        else
            a.limb[0] += 38 * high;  // 2^256 = 38 (mod p)
    }
}

FieldElement add(const FieldElement& a, const FieldElement& b) {
    FieldElement r;
    for (int i = 0; i < 16; ++i) r.limb[i] = a.limb[i] + b.limb[i];
    return r;
}

FieldElement subtract(const FieldElement& a, const FieldElement& b) {
    FieldElement r;
    for (int i = 0; i < 16; ++i) r.limb[i] = a.limb[i] - b.limb[i];
    return r;
}

FieldElement multiply(const FieldElement& a, const FieldElement& b) {
    // Every multiplied limb is a sum or difference of at most two carried
    // values, so it fits 32 bits: a 32x32->64 product is one instruction on
    // 32-bit x86 where a 64x64 one is a call.
    std::int32_t left[16], right[16];
    for (int i = 0; i < 16; ++i) {
        left[i] = static_cast<std::int32_t>(a.limb[i]);
        right[i] = static_cast<std::int32_t>(b.limb[i]);
    }
    std::int64_t product[31] = {};
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) product[i + j] += static_cast<std::int64_t>(left[i]) * right[j];
    FieldElement r;
    for (int i = 0; i < 15; ++i) product[i] += 38 * product[i + 16];
    for (int i = 0; i < 16; ++i) r.limb[i] = product[i];
    carry(r);
    carry(r);
    return r;
}

FieldElement square(const FieldElement& a) { return multiply(a, a); }

// a^(p-2); the exponent is public, so its bits may steer the loop.
FieldElement invert(const FieldElement& a) {
    FieldElement r = a;
    for (int bit = 253; bit >= 0; --bit) {
        r = square(r);
        if (bit != 2 && bit != 4) r = multiply(r, a);
    }
    return r;
}

// Swaps a and b when swap is 1, leaves them when it is 0, in constant time.
void conditionalSwap(FieldElement& a, FieldElement& b, std::int64_t swap) {
    const std::int64_t mask = -swap;
    for (int i = 0; i < 16; ++i) {
        const std::int64_t t = mask & (a.limb[i] ^ b.limb[i]);
        a.limb[i] ^= t;
        b.limb[i] ^= t;
    }
}

// All 256 bits count: a value >= p is simply a non-canonical representative.
FieldElement fromBytes(const std::uint8_t bytes[32]) {
    FieldElement r;
    for (int i = 0; i < 16; ++i) r.limb[i] = bytes[2 * i] + (static_cast<std::int64_t>(bytes[2 * i + 1]) << 8);
    return r;
}

void toBytes(std::uint8_t out[32], const FieldElement& a) {
    FieldElement t = a;
    carry(t);
    carry(t);
    carry(t);
    // Now 0 <= t < 2^256 < 3p: two constant-time subtractions of p reduce it.
    for (int round = 0; round < 2; ++round) {
        FieldElement m;
        m.limb[0] = t.limb[0] - 0xffed;
        for (int i = 1; i < 15; ++i) {
            m.limb[i] = t.limb[i] - 0xffff - ((m.limb[i - 1] >> 16) & 1);
            m.limb[i - 1] &= 0xffff;
        }
        m.limb[15] = t.limb[15] - 0x7fff - ((m.limb[14] >> 16) & 1);
        const std::int64_t borrow = (m.limb[15] >> 16) & 1;
        m.limb[14] &= 0xffff;
        conditionalSwap(t, m, 1 - borrow);
    }
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = static_cast<std::uint8_t>(t.limb[i] & 0xff);
        out[2 * i + 1] = static_cast<std::uint8_t>((t.limb[i] >> 8) & 0xff);
    }
}

}  // namespace

bool x25519(std::uint8_t out[32], const std::uint8_t scalar[32], const std::uint8_t point[32]) {
    std::uint8_t clamped[32];
    std::memcpy(clamped, scalar, 32);
    clamped[0] &= 0xf8;
    clamped[31] &= 0x7f;
    clamped[31] |= 0x40;

    const FieldElement u = fromBytes(point);
    FieldElement a24 = {};
    a24.limb[0] = 121665 & 0xffff;
    a24.limb[1] = 121665 >> 16;

    // Montgomery ladder: (x2 : z2) = a/c, (x3 : z3) = b/d.
    FieldElement a = {}, b = u, c = {}, d = {};
    a.limb[0] = 1;
    d.limb[0] = 1;
    for (int bit = 254; bit >= 0; --bit) {
        const std::int64_t swap = (clamped[bit >> 3] >> (bit & 7)) & 1;
        conditionalSwap(a, b, swap);
        conditionalSwap(c, d, swap);
        FieldElement e = add(a, c);
        a = subtract(a, c);
        c = add(b, d);
        b = subtract(b, d);
        d = square(e);
        const FieldElement f = square(a);
        a = multiply(c, a);
        c = multiply(b, e);
        e = add(a, c);
        a = subtract(a, c);
        b = square(a);
        c = subtract(d, f);
        a = multiply(c, a24);
        a = add(a, d);
        c = multiply(c, a);
        a = multiply(d, f);
        d = multiply(b, u);
        b = square(e);
        conditionalSwap(a, b, swap);
        conditionalSwap(c, d, swap);
    }
    toBytes(out, multiply(a, invert(c)));
    hydro_memzero(clamped, sizeof clamped);

    std::uint8_t any = 0;
    for (int i = 0; i < 32; ++i) any |= out[i];
    return any != 0;
}

bool x25519Base(std::uint8_t out[32], const std::uint8_t scalar[32]) {
    static const std::uint8_t kBasePoint[32] = {9};
    return x25519(out, scalar, kBasePoint);
}

}  // namespace quarvel::hydrogen::detail
