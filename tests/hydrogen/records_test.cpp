// Whole records replayed from the library's recorded runs: the random bytes of
// each run are handed out again (scripted_random.cpp), and our exchange,
// secretbox and hex must give the library's record byte for byte.

#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

#include "hydrogen/hydrogen.h"
#include "scripted_random.h"
#include "vectors.h"

namespace {

using tidewell::test::Bytes;
using tidewell::test::hexField;
using tidewell::test::hexFromBytes;
using tidewell::test::hydrogenVectors;

// Chooses how the recorded randomness is replayed: a queue record carries the very bytes consumed,
// others a seed from which the generator makes them again. It must run before the first draw of a
// test.
void scriptRandomFor(const Json::Value& record) {
    const Json::Value& source = record["random_source"];
    if (source["kind"].asString() == "queue")
        tidewell::test::scriptRandomBytes(hexField(record, "random_consumed"));
    else
        tidewell::test::scriptRandomSeed(hexField(source, "seed48"));
}

// Called while the tests are being registered, before any test body, so the vectors are already
// parsed by then.
std::vector<std::string> recordsOfFirstForm() {
    std::vector<std::string> ids;
    for (const auto& record : hydrogenVectors()["records"])
        if (record["generation"].asString() == "G1") ids.push_back(record["id"].asString());
    return ids;
}

const Json::Value& recordById(const std::string& id) {
    for (const auto& record : hydrogenVectors()["records"])
        if (record["id"].asString() == id) return record;
    // An unknown id throws, which googletest reports as a failure of the running test.
    throw std::out_of_range(id);
}

class HydrogenRecord : public testing::TestWithParam<std::string> {};

TEST_P(HydrogenRecord, ReproducedByteForByte) {
    const Json::Value& record = recordById(GetParam());
    scriptRandomFor(record);

    Bytes peer(32);
    const std::string peerHex = record["recipient_pk"].asString();
    ASSERT_EQ(hydro_hex2bin(peer.data(), peer.size(), peerHex.data(), peerHex.size(), nullptr, nullptr), 32);

    hydro_kx_session_keypair keys;
    std::uint8_t packet[hydro_kx_N_PACKET1BYTES];
    ASSERT_EQ(hydro_kx_n_1(&keys, packet, nullptr, peer.data()), 0);
    EXPECT_EQ(hexFromBytes(packet, sizeof packet), record["packet"].asString());
    EXPECT_EQ(hexFromBytes(keys.tx, 32), record["kp_tx"].asString());
    EXPECT_EQ(hexFromBytes(keys.rx, 32), record["kp_rx"].asString());

    const Bytes message = hexField(record, "message_hex");
    Bytes box(message.size() + hydro_secretbox_HEADERBYTES);
    ASSERT_EQ(hydro_secretbox_encrypt(box.data(), message.data(), message.size(), record["msg_id"].asUInt64(),
                                      record["context"].asString().data(), keys.tx),
              0);
    EXPECT_EQ(hexFromBytes(box), record["ciphertext"].asString());

    // Holds both hex texts and one terminator. With a 5-byte message the box is 41 bytes, so text
    // has 2 * (32 + 41) + 1 = 147 characters.
    std::string text(2 * (sizeof packet + box.size()) + 1, '\0');
    hydro_bin2hex(&text[0], text.size(), packet, sizeof packet);
    // The packet's 64 digits end in a terminator at index 64, which the first box digit
    // overwrites; the packet must therefore be written first.
    hydro_bin2hex(&text[64], text.size() - 64, box.data(), box.size());
    // Drops the terminator that hydro_bin2hex wrote inside the string's own length.
    text.resize(text.size() - 1);
    EXPECT_EQ(text, record["record"].asString());

    // The library draws twice per record: the ephemeral secret, then the IV.
    EXPECT_EQ(tidewell::test::scriptedRandomDraws(), (std::vector<std::size_t>{32, 20}));
}

INSTANTIATE_TEST_SUITE_P(Vectors, HydrogenRecord, testing::ValuesIn(recordsOfFirstForm()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             // Googletest allows only letters, digits and underscores in these
                             // names, and they must be unique, so ids must not differ in
                             // punctuation alone.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(HydrogenExchange, LowOrderPeerKeyFails) {
    // u = 0 and u = 1 give an all-zero shared point whatever the secret.
    for (std::uint8_t u : {0, 1}) {
        // Each round needs a new script, as the exchange uses up the 32 bytes for its ephemeral
        // secret.
        tidewell::test::scriptRandomBytes(Bytes(32, 0x42));
        std::uint8_t peer[32] = {u};
        hydro_kx_session_keypair keys;
        std::uint8_t packet[hydro_kx_N_PACKET1BYTES];
        EXPECT_EQ(hydro_kx_n_1(&keys, packet, nullptr, peer), -1) << "u = " << int(u);
    }
}

}  // namespace
