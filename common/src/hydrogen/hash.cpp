#include "hydrogen/hash.h"

#include <cstring>

#include "hydrogen/hydrogen.h"

namespace quarvel::hydrogen::detail {

namespace {

// Header block: a 6-byte name, the context, two zero bytes; then the key part.
void absorbHeader(HashState& hash, const char name[6], const char context[8], const std::uint8_t* key) {
    std::uint8_t header[64] = {};
    std::memcpy(header, name, 6);
    std::memcpy(header + 6, context, 8);
    std::size_t length = 32;
    if (key != nullptr) {
        header[16] = 32;
        std::memcpy(header + 17, key, 32);
        length = 64;
    }
    hash.absorb(header, length);
    hydro_memzero(header, sizeof header);
}

}  // namespace

HashState::HashState(const char context[8], const std::uint8_t* key) {
    static const char kName[6] = {4, 'k', 'm', 'a', 'c', 8};
    absorbHeader(*this, kName, context, key);
}

HashState HashState::forKeyDerivation(const char context[8], const std::uint8_t key[32], std::uint64_t tweak) {
    static const char kName[6] = {4, 't', 'm', 'a', 'c', 8};
    HashState hash;
    absorbHeader(hash, kName, context, key);
    std::uint8_t tweakBlock[16] = {8};
    store64le(tweakBlock + 1, tweak);
    hash.absorb(tweakBlock, sizeof tweakBlock);
    return hash;
}

HashState::~HashState() { hydro_memzero(state_, sizeof state_); }

void HashState::absorb(const std::uint8_t* data, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        // Right after finish() the offset is a full block: the next byte
        // starts with a permutation.
        if (offset_ == kGimliRateBytes) {
            gimliPermuteTagged(state_, kTagNone);
            offset_ = 0;
        }
        state_[offset_++] ^= data[i];
        if (offset_ == kGimliRateBytes) {
            gimliPermuteTagged(state_, kTagNone);
            offset_ = 0;
        }
    }
}

bool HashState::finish(std::uint8_t* out, std::size_t length) {
    if (length < hydro_hash_BYTES_MIN || length > hydro_hash_BYTES_MAX) return false;
    std::uint8_t trailer[4];
    std::size_t trailerLength;
    if (length < 256) {
        trailer[0] = 1;
        trailer[1] = static_cast<std::uint8_t>(length);
        trailer[2] = 0;
        trailerLength = 3;
    } else {
        trailer[0] = 2;
        trailer[1] = static_cast<std::uint8_t>(length & 0xff);
        trailer[2] = static_cast<std::uint8_t>(length >> 8);
        trailer[3] = 0;
        trailerLength = 4;
    }
    absorb(trailer, trailerLength);
    gimliPad(state_, offset_, kDomainXof);
    for (std::size_t done = 0; done < length; done += kGimliRateBytes) {
        gimliPermuteTagged(state_, kTagNone);
        const std::size_t chunk = length - done < kGimliRateBytes ? length - done : kGimliRateBytes;
        std::memcpy(out + done, state_, chunk);
    }
    offset_ = kGimliRateBytes;
    return true;
}

}  // namespace quarvel::hydrogen::detail

using quarvel::hydrogen::detail::HashState;

extern "C" int hydro_hash_hash(uint8_t* out, size_t out_len, const void* in_, size_t in_len,
                               const char ctx[hydro_hash_CONTEXTBYTES], const uint8_t key[hydro_hash_KEYBYTES]) {
    HashState hash(ctx, key);
    hash.absorb(static_cast<const uint8_t*>(in_), in_len);
    return hash.finish(out, out_len) ? 0 : -1;
}

extern "C" int hydro_kdf_derive_from_key(uint8_t* subkey, size_t subkey_len, uint64_t subkey_id,
                                         const char ctx[hydro_kdf_CONTEXTBYTES],
                                         const uint8_t key[hydro_kdf_KEYBYTES]) {
    if (subkey_len < hydro_kdf_BYTES_MIN || subkey_len > hydro_kdf_BYTES_MAX) return -1;
    HashState hash = HashState::forKeyDerivation(ctx, key, subkey_id);
    return hash.finish(subkey, subkey_len) ? 0 : -1;
}
