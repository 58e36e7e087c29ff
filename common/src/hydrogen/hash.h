#pragma once
// The library's Gimli sponge hash (KMAC-style framing) and its KDF.

#include <cstddef>
#include <cstdint>

#include "hydrogen/gimli.h"

namespace quarvel::hydrogen::detail {

class HashState {
public:
    // key: 32 bytes, or nullptr for the unkeyed hash (which differs from a
    // hash keyed with 32 zero bytes).
    HashState(const char context[8], const std::uint8_t* key);

    // The KDF's start: the tweak is the subkey id.
    static HashState forKeyDerivation(const char context[8], const std::uint8_t key[32], std::uint64_t tweak);

    void absorb(const std::uint8_t* data, std::size_t length);

    // length must lie in [16, 65535]; returns false (state untouched) otherwise.
    bool finish(std::uint8_t* out, std::size_t length);

    ~HashState();
    HashState(const HashState&) = delete;
    HashState& operator=(const HashState&) = delete;
    HashState(HashState&&) = default;

private:
    HashState() = default;
    std::uint8_t state_[kGimliStateBytes] = {};
    std::size_t offset_ = 0;
};

}  // namespace quarvel::hydrogen::detail
