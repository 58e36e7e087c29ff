/*
 * Rebuilds the reading half of a record exchange from the project's own primitives. hydro_kx_n_2
 * turns the sender's packet and the recipient's secret key into session keys, and
 * hydro_secretbox_decrypt opens a box with such a key. It writes plaintext into m while absorbing
 * the ciphertext and learns only at the end whether the MAC holds, so m means nothing until it
 * returns 0.
 */
#include "reader.h"

#include <cstring>

#include "hydrogen/kx.h"
#include "hydrogen/secretbox.h"
#include "hydrogen/x25519.h"

using namespace quarvel::hydrogen::detail;

extern "C" int hydro_kx_n_2(hydro_kx_session_keypair* kp, const uint8_t packet1[hydro_kx_N_PACKET1BYTES],
                            const uint8_t psk[hydro_kx_PSKBYTES], const hydro_kx_keypair* static_kp) {
    (void)psk;
    std::uint8_t sharedPoint[32];
    if (!x25519(sharedPoint, static_kp->sk, packet1)) return -1;
    kxNSessionKeys(kp, sharedPoint, false);
    hydro_memzero(sharedPoint, sizeof sharedPoint);
    return 0;
}

extern "C" int hydro_secretbox_decrypt(void* m_, const uint8_t* c, size_t clen, uint64_t msg_id,
                                       const char ctx[hydro_secretbox_CONTEXTBYTES],
                                       const uint8_t key[hydro_secretbox_KEYBYTES]) {
    if (clen < hydro_secretbox_HEADERBYTES) return -1;
    auto* m = static_cast<std::uint8_t*>(m_);
    const std::uint8_t* siv = c;
    const std::uint8_t* mac = c + kSecretboxIvBytes;
    const std::uint8_t* ciphertext = c + hydro_secretbox_HEADERBYTES;
    const std::size_t mlen = clen - hydro_secretbox_HEADERBYTES;

    // Only the second pass is replayed: the synthetic IV is taken as given.
    std::uint8_t state[kGimliStateBytes];
    secretboxSetup(state, key, ctx, msg_id, siv, kTagKey);
    std::size_t at = 0;
    for (; at + kGimliRateBytes <= mlen; at += kGimliRateBytes) {
        for (std::size_t i = 0; i < kGimliRateBytes; ++i) {
            m[at + i] = static_cast<std::uint8_t>(ciphertext[at + i] ^ state[i]);
            // The ciphertext byte, not the plaintext, replaces the state byte, as it did when
            // sealing; otherwise the next block and the MAC would not match.
            state[i] = ciphertext[at + i];
        }
        gimliPermuteTagged(state, kTagPayload);
    }
    const std::size_t tail = mlen - at;
    for (std::size_t i = 0; i < tail; ++i) {
        m[at + i] = static_cast<std::uint8_t>(ciphertext[at + i] ^ state[i]);
        state[i] = ciphertext[at + i];
    }
    // A message ending on a block boundary has a tail of 0 and is still padded and permuted.
    gimliPad(state, tail, kDomainAead);
    gimliPermuteTagged(state, kTagPayload);
    secretboxFinish(state, key, kTagFinal);

    std::uint8_t difference = 0;
    // Gathers all differing bits without an early exit, so the loop's length does not depend on
    // where the first mismatch lies.
    for (std::size_t i = 0; i < kSecretboxMacBytes; ++i) difference |= state[kGimliRateBytes + i] ^ mac[i];
    hydro_memzero(state, sizeof state);
    if (difference != 0) {
        hydro_memzero(m, mlen);
        return -1;
    }
    return 0;
}
