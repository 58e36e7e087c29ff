#pragma once
// The exchange state behind sealed data records, for one recipient key and
// context. sealDataRecord (logging/DataRecord.h) keeps the process's one
// sealer for the built-in settings; tests make their own for test keys.
//
// A sealer runs the key exchange with the recipient's key at its first
// record, and again at each later record until one exchange has succeeded;
// from then on every record carries that exchange's packet and is encrypted
// with its transmit key, message id 0.
//
// Thread-safety: none; a sealer belongs to one thread at a time.

#include <cstdint>
#include <string>
#include <string_view>

#include "hydrogen/hydrogen.h"

namespace logging::detail {

// The signature of hydro_kx_n_1, so a test can make the exchange fail.
using KeyExchangeFunction = int (*)(hydro_kx_session_keypair*, std::uint8_t*, const std::uint8_t*,
                                    const std::uint8_t*);

class DataRecordSealer {
public:
    // publicKeyHex: the recipient's key, meant to be 64 hex digits; anything
    // that does not decode to exactly 32 bytes fails every exchange.
    // context: 8 characters, no terminator.
    DataRecordSealer(std::string_view publicKeyHex, const char context[8],
                     KeyExchangeFunction keyExchange = &hydro_kx_n_1);
    ~DataRecordSealer();
    DataRecordSealer(const DataRecordSealer&) = delete;
    DataRecordSealer& operator=(const DataRecordSealer&) = delete;

    // "[DATA]" + hex(packet) + hex(secretbox of message), lower case, or the
    // failure text when no exchange has succeeded yet and this one fails.
    // Throws only std::bad_alloc.
    std::string seal(const std::string& message);

private:
    bool runKeyExchange();

    std::string publicKeyHex;
    char context[8];
    KeyExchangeFunction keyExchange;

    bool dataKeysReady = false;
    hydro_kx_session_keypair dataExchangeKeys = {};
    std::uint8_t dataExchangePacket[hydro_kx_N_PACKET1BYTES] = {};
};

}  // namespace logging::detail
