/*
 * Builds a secretbox in two passes over one Gimli state. The first absorbs the plaintext under a
 * random IV and yields the 20-byte synthetic IV; the second starts afresh from that value,
 * encrypts, and yields the 16-byte MAC. Both go through the same setup and finish, kept apart by
 * their tags and padding domains. The random IV itself is not stored, since the second pass
 * depends only on the synthetic one.
 */
#include "hydrogen/secretbox.h"

#include <cstring>

#include "hydrogen/hydrogen.h"

namespace quarvel::hydrogen::detail {

// Clears the state first, so the second pass can reuse the first's buffer. A reader must absorb
// the same inputs in the same order to reach the same state.
void secretboxSetup(std::uint8_t state[kGimliStateBytes], const std::uint8_t key[32], const char context[8],
                    std::uint64_t messageId, const std::uint8_t iv[kSecretboxIvBytes], std::uint8_t keyTag) {
    static const std::uint8_t kName[8] = {6, 's', 'b', 'x', '2', '5', '6', 8};
    std::memset(state, 0, kGimliStateBytes);
    std::memcpy(state, kName, 8);
    std::memcpy(state + 8, context, 8);
    gimliPermuteTagged(state, kTagHeader);

    for (int i = 0; i < 16; ++i) state[i] ^= key[i];
    gimliPermuteTagged(state, keyTag);
    for (int i = 0; i < 16; ++i) state[i] ^= key[16 + i];
    gimliPermuteTagged(state, keyTag);

    // Length byte and IV make 21 bytes, so they span two blocks: iv[0..14] goes here, iv[15..19]
    // into the next.
    state[0] ^= static_cast<std::uint8_t>(kSecretboxIvBytes);
    for (int i = 0; i < 15; ++i) state[1 + i] ^= iv[i];
    gimliPermuteTagged(state, kTagHeader);

    // Byte 4 takes both the IV's last byte and the id's low byte.
    for (int i = 0; i < 5; ++i) state[i] ^= iv[15 + i];
    std::uint8_t id[8];
    // A fixed byte order keeps boxes the same on every platform.
    store64le(id, messageId);
    for (int i = 0; i < 8; ++i) state[4 + i] ^= id[i];
    gimliPermuteTagged(state, kTagHeader);
}

// Leaves its result in the capacity, where the caller reads the synthetic IV or the MAC.
void secretboxFinish(std::uint8_t state[kGimliStateBytes], const std::uint8_t key[32], std::uint8_t finalTag) {
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 32; ++i) state[kGimliRateBytes + i] ^= key[i];
        gimliPermuteTagged(state, finalTag);
    }
}

void secretboxEncryptWithIv(std::uint8_t* c, const std::uint8_t* m, std::size_t mlen, std::uint64_t messageId,
                            const char context[8], const std::uint8_t key[32],
                            const std::uint8_t iv[kSecretboxIvBytes]) {
    std::uint8_t state[kGimliStateBytes];
    // With a 16-byte rate, 40 bytes give two full blocks and a tail of 8; 32 bytes give a tail of
    // 0, and the padded last block still runs.
    const std::size_t fullBlocks = mlen / kGimliRateBytes;
    const std::size_t tail = mlen % kGimliRateBytes;

    // Pass 1: the synthetic IV, a MAC of the plaintext.
    secretboxSetup(state, key, context, messageId, iv, kTagKey0);
    for (std::size_t block = 0; block < fullBlocks; ++block) {
        for (std::size_t i = 0; i < kGimliRateBytes; ++i) state[i] ^= m[block * kGimliRateBytes + i];
        gimliPermuteTagged(state, kTagPayload);
    }
    for (std::size_t i = 0; i < tail; ++i) state[i] ^= m[fullBlocks * kGimliRateBytes + i];
    gimliPad(state, tail, kDomainXof);
    gimliPermuteTagged(state, kTagPayload);
    secretboxFinish(state, key, kTagFinal0);
    std::uint8_t siv[kSecretboxIvBytes];
    // Must be copied out before the next setup clears the state.
    std::memcpy(siv, state + kGimliRateBytes, kSecretboxIvBytes);

    // Pass 2: encryption keyed by the synthetic IV; the state absorbs the
    // ciphertext, so a reader can replay it.
    std::uint8_t* out = c + kSecretboxIvBytes + kSecretboxMacBytes;
    secretboxSetup(state, key, context, messageId, siv, kTagKey);
    for (std::size_t block = 0; block < fullBlocks; ++block) {
        for (std::size_t i = 0; i < kGimliRateBytes; ++i) {
            const std::size_t at = block * kGimliRateBytes + i;
            out[at] = static_cast<std::uint8_t>(m[at] ^ state[i]);
            // The ciphertext byte replaces the state byte, so later keystream depends on it: 0x41
            // over state 0x0f writes and keeps 0x4e.
            state[i] = out[at];
        }
        gimliPermuteTagged(state, kTagPayload);
    }
    for (std::size_t i = 0; i < tail; ++i) {
        const std::size_t at = fullBlocks * kGimliRateBytes + i;
        out[at] = static_cast<std::uint8_t>(m[at] ^ state[i]);
        state[i] = out[at];
    }
    gimliPad(state, tail, kDomainAead);
    gimliPermuteTagged(state, kTagPayload);
    secretboxFinish(state, key, kTagFinal);

    std::memcpy(c, siv, kSecretboxIvBytes);
    std::memcpy(c + kSecretboxIvBytes, state + kGimliRateBytes, kSecretboxMacBytes);
    // The state derives from the key, so it is wiped; siv is part of the box and needs no wiping.
    hydro_memzero(state, sizeof state);
}

}  // namespace quarvel::hydrogen::detail

// Draws a fresh IV per call, so equal messages give different boxes. c needs room for mlen + 36
// bytes.
extern "C" int hydro_secretbox_encrypt(uint8_t* c, const void* m_, size_t mlen, uint64_t msg_id,
                                       const char ctx[hydro_secretbox_CONTEXTBYTES],
                                       const uint8_t key[hydro_secretbox_KEYBYTES]) {
    using namespace quarvel::hydrogen::detail;
    std::uint8_t iv[kSecretboxIvBytes];
    hydro_random_buf(iv, sizeof iv);
    secretboxEncryptWithIv(c, static_cast<const std::uint8_t*>(m_), mlen, msg_id, ctx, key, iv);
    hydro_memzero(iv, sizeof iv);
    return 0;
}
