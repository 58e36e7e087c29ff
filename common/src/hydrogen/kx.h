#pragma once
// The one-way (N) key exchange with the 32-byte packet: the packet is the
// initiator's ephemeral public key, and both session keys come from the
// X25519 shared point alone.

#include <cstdint>

#include "hydrogen/hydrogen.h"

namespace quarvel::hydrogen::detail {

// Receive key = KDF(ck, 0), transmit key = KDF(ck, 1) for the initiator; the
// responder's pair is the same two keys the other way round.
void kxNSessionKeys(hydro_kx_session_keypair* keys, const std::uint8_t sharedPoint[32], bool initiator);

// hydro_kx_n_1 with the ephemeral secret given instead of drawn.
int kxN1WithEphemeralSecret(hydro_kx_session_keypair* keys, std::uint8_t packet[hydro_kx_N_PACKET1BYTES],
                            const std::uint8_t ephemeralSecret[32], const std::uint8_t peerPublicKey[32]);

}  // namespace quarvel::hydrogen::detail
