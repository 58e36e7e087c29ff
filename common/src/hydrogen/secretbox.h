#pragma once
// The secretbox's building blocks, shared by the encryption and by readers
// that must open boxes (which only run the second pass).
//
// A box is siv(20) || mac(16) || ciphertext(mlen).

#include <cstddef>
#include <cstdint>

#include "hydrogen/gimli.h"

namespace quarvel::hydrogen::detail {

constexpr std::size_t kSecretboxIvBytes = 20;
constexpr std::size_t kSecretboxMacBytes = 16;

// The keyed state after the header, the key, the IV and the message id.
// keyTag is kTagKey0 for the synthetic-IV pass and kTagKey for encryption.
void secretboxSetup(std::uint8_t state[kGimliStateBytes], const std::uint8_t key[32], const char context[8],
                    std::uint64_t messageId, const std::uint8_t iv[kSecretboxIvBytes], std::uint8_t keyTag);

// Key in the capacity, permute, twice.
void secretboxFinish(std::uint8_t state[kGimliStateBytes], const std::uint8_t key[32], std::uint8_t finalTag);

// Encrypts m into c (mlen + 36 bytes) with a given random IV: the library's
// encryption minus its one random draw.
void secretboxEncryptWithIv(std::uint8_t* c, const std::uint8_t* m, std::size_t mlen, std::uint64_t messageId,
                            const char context[8], const std::uint8_t key[32],
                            const std::uint8_t iv[kSecretboxIvBytes]);

}  // namespace quarvel::hydrogen::detail
