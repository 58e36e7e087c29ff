#include "logging/DataRecord.h"

#include <cstring>
#include <vector>

#include "logging/DataRecordSealer.h"
#include "logging/DataRecordSettings.h"
#include "logging/LogLine.h"

// Records must be readable by the party's libhydrogen: its N exchange has to
// be the form whose packet is the bare 32-byte ephemeral key.
static_assert(hydro_kx_N_PACKET1BYTES == 32, "sealed records need the 32-byte N-exchange packet");
static_assert(hydro_secretbox_HEADERBYTES == 36, "sealed records need the 36-byte secretbox header");

namespace logging {

namespace detail {

namespace {

constexpr char kRecordMarker[] = "[DATA]";
constexpr std::size_t kPacketHexLength = 2 * hydro_kx_N_PACKET1BYTES;

}  // namespace

DataRecordSealer::DataRecordSealer(std::string_view publicKeyHex, const char context[8],
                                   KeyExchangeFunction keyExchange)
    : publicKeyHex(publicKeyHex), keyExchange(keyExchange) {
    std::memcpy(this->context, context, sizeof this->context);
}

DataRecordSealer::~DataRecordSealer() { hydro_memzero(&dataExchangeKeys, sizeof dataExchangeKeys); }

bool DataRecordSealer::runKeyExchange() {
    // Old builds of the library do not seed their generator on the first
    // draw; without this the ephemeral key would be predictable.
    if (hydro_init() != 0) return false;
    std::uint8_t peerPublicKey[hydro_kx_PUBLICKEYBYTES];
    // A short key decodes to a short count, not an error.
    if (hydro_hex2bin(peerPublicKey, sizeof peerPublicKey, publicKeyHex.data(), publicKeyHex.size(), nullptr,
                      nullptr) != static_cast<int>(sizeof peerPublicKey))
        return false;
    return keyExchange(&dataExchangeKeys, dataExchangePacket, nullptr, peerPublicKey) == 0;
}

std::string DataRecordSealer::seal(const std::string& message) {
    if (!dataKeysReady) {
        if (!runKeyExchange()) return dataRecordSaveFailedText;
        dataKeysReady = true;
    }
    const std::size_t boxLength = message.size() + hydro_secretbox_HEADERBYTES;
    std::vector<std::uint8_t> box(boxLength, 0);
    if (hydro_secretbox_encrypt(box.data(), message.data(), message.size(), 0, context, dataExchangeKeys.tx) != 0)
        return dataRecordSaveFailedText;

    std::vector<char> hex(2 * boxLength + kPacketHexLength + 1, '\0');
    hydro_bin2hex(hex.data(), hex.size(), dataExchangePacket, sizeof dataExchangePacket);
    hydro_bin2hex(hex.data() + kPacketHexLength, hex.size() - kPacketHexLength, box.data(), box.size());
    std::string record = kRecordMarker;
    record.append(hex.data(), hex.size() - 1);
    return record;
}

}  // namespace detail

std::string sealDataRecord(const std::string& message) {
    // Made at the first data record and never destroyed: a line committed by
    // a late destructor must not find the keys already wiped (a wiped
    // transmit key would seal to a key anyone knows).
    static detail::DataRecordSealer* const sealer =
        new detail::DataRecordSealer(dataRecordPublicKey, dataRecordContext);
    return sealer->seal(message);
}

std::ostream& dataRecordStream(LogLine& line) {
    line.dataRecord = true;
    return line.stream;
}

std::ostream& dataRecordStream(LogLine&& line) { return dataRecordStream(line); }

}  // namespace logging
