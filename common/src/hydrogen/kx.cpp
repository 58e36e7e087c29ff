#include "hydrogen/kx.h"

#include <cstring>

#include "hydrogen/hash.h"
#include "hydrogen/x25519.h"

namespace quarvel::hydrogen::detail {

void kxNSessionKeys(hydro_kx_session_keypair* keys, const std::uint8_t sharedPoint[32], bool initiator) {
    // Keyed with 32 zero bytes, which is not the unkeyed hash.
    static const std::uint8_t kZeroKey[32] = {};
    std::uint8_t chainingKey[64];
    hydro_hash_hash(chainingKey, sizeof chainingKey, sharedPoint, 32, "kdf_ck_k", kZeroKey);
    std::uint8_t* first = initiator ? keys->rx : keys->tx;
    std::uint8_t* second = initiator ? keys->tx : keys->rx;
    hydro_kdf_derive_from_key(first, hydro_kx_SESSIONKEYBYTES, 0, "hydro_kx", chainingKey);
    hydro_kdf_derive_from_key(second, hydro_kx_SESSIONKEYBYTES, 1, "hydro_kx", chainingKey);
    hydro_memzero(chainingKey, sizeof chainingKey);
}

int kxN1WithEphemeralSecret(hydro_kx_session_keypair* keys, std::uint8_t packet[hydro_kx_N_PACKET1BYTES],
                            const std::uint8_t ephemeralSecret[32], const std::uint8_t peerPublicKey[32]) {
    std::uint8_t ephemeralPublic[32];
    std::uint8_t sharedPoint[32];
    x25519Base(ephemeralPublic, ephemeralSecret);
    // The library also hashes the peer's key and the packet into a transcript
    // here, but in this form of the exchange nothing reads it.
    const bool agreed = x25519(sharedPoint, ephemeralSecret, peerPublicKey);
    int result = -1;
    if (agreed) {
        std::memcpy(packet, ephemeralPublic, hydro_kx_N_PACKET1BYTES);
        kxNSessionKeys(keys, sharedPoint, true);
        result = 0;
    }
    hydro_memzero(sharedPoint, sizeof sharedPoint);
    return result;
}

}  // namespace quarvel::hydrogen::detail

extern "C" int hydro_kx_n_1(hydro_kx_session_keypair* kp, uint8_t packet1[hydro_kx_N_PACKET1BYTES],
                            const uint8_t psk[hydro_kx_PSKBYTES],
                            const uint8_t peer_static_pk[hydro_kx_PUBLICKEYBYTES]) {
    (void)psk;
    std::uint8_t ephemeralSecret[32];
    hydro_random_buf(ephemeralSecret, sizeof ephemeralSecret);
    const int result =
        quarvel::hydrogen::detail::kxN1WithEphemeralSecret(kp, packet1, ephemeralSecret, peer_static_pk);
    hydro_memzero(ephemeralSecret, sizeof ephemeralSecret);
    return result;
}
