#pragma once
// The reading side of sealed records, for the tests only: the program writes
// records and never opens them. With an installed libhydrogen these are the
// library's own functions; otherwise reader.cpp builds them from our pieces.

#include "hydrogen/hydrogen.h"

#if !defined(TIDEWELL_SYSTEM_LIBHYDROGEN)
extern "C" {
// -1 only for an all-zero shared point: a changed packet is not noticed here,
// only by the secretbox that follows.
int hydro_kx_n_2(hydro_kx_session_keypair* kp, const uint8_t packet1[hydro_kx_N_PACKET1BYTES],
                 const uint8_t psk[hydro_kx_PSKBYTES], const hydro_kx_keypair* static_kp);

// -1, with m zeroed, when the box does not authenticate.
int hydro_secretbox_decrypt(void* m_, const uint8_t* c, size_t clen, uint64_t msg_id,
                            const char ctx[hydro_secretbox_CONTEXTBYTES],
                            const uint8_t key[hydro_secretbox_KEYBYTES]);
}
#endif
