// Records opened the way their reader opens them: the library's own records
// made with its own random source, and records we make with the operating
// system's randomness for a test key pair.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "reader.h"
#include "vectors.h"

namespace {

using tidewell::test::Bytes;
using tidewell::test::bytesFromHex;
using tidewell::test::hexField;
using tidewell::test::hydrogenVectors;

// One record as its reader receives it: the key exchange packet, and the box with its header in
// front of the ciphertext.
struct Sealed {
    Bytes packet;
    Bytes box;
};

// The name must be one of the recipients in the vectors, with both keys 32 bytes long, since that
// many are copied.
hydro_kx_keypair recipientKeys(const std::string& name) {
    const Json::Value& recipient = hydrogenVectors()["recipients"][name];
    hydro_kx_keypair keys;
    const Bytes pk = hexField(recipient, "pk"), sk = hexField(recipient, "sk");
    std::memcpy(keys.pk, pk.data(), 32);
    std::memcpy(keys.sk, sk.data(), 32);
    return keys;
}

// Returns false, leaving message alone, when the record does not open.
bool openRecord(const Sealed& sealed, const hydro_kx_keypair& recipient, const char* context,
                std::uint64_t messageId, std::string& message) {
    // The length test must come before the subtraction below: a box of 35 bytes would wrap to a
    // huge size, while 36, a bare header, can open as an empty message.
    if (sealed.packet.size() != hydro_kx_N_PACKET1BYTES || sealed.box.size() < hydro_secretbox_HEADERBYTES)
        return false;
    hydro_kx_session_keypair keys;
    if (hydro_kx_n_2(&keys, sealed.packet.data(), nullptr, &recipient) != 0) return false;
    std::string opened(sealed.box.size() - hydro_secretbox_HEADERBYTES, '\0');
    // The recipient's rx key is the one the sender holds as tx, so this call pairs with the
    // encryption in sealForRecipient.
    if (hydro_secretbox_decrypt(&opened[0], sealed.box.data(), sealed.box.size(), messageId, context, keys.rx) != 0)
        return false;
    message = opened;
    return true;
}

Sealed sealForRecipient(const std::string& message, const hydro_kx_keypair& recipient, const char* context) {
    Sealed sealed{Bytes(hydro_kx_N_PACKET1BYTES), Bytes(message.size() + hydro_secretbox_HEADERBYTES)};
    hydro_kx_session_keypair keys;
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and this
    // function returns a Sealed.
    EXPECT_EQ(hydro_kx_n_1(&keys, sealed.packet.data(), nullptr, recipient.pk), 0);
    // Seals with message id 0, so openers must pass 0 too.
    EXPECT_EQ(hydro_secretbox_encrypt(sealed.box.data(), message.data(), message.size(), 0, context, keys.tx), 0);
    return sealed;
}

TEST(HydrogenReader, OpensLibraryRecordsMadeWithItsOwnRandomness) {
    for (const auto& record : hydrogenVectors()["random_records"]) {
        SCOPED_TRACE(record["id"].asString());
        hydro_kx_keypair recipient;
        const Bytes pk = hexField(record, "recipient_pk"), sk = hexField(record, "recipient_sk");
        std::memcpy(recipient.pk, pk.data(), 32);
        std::memcpy(recipient.sk, sk.data(), 32);
        const Sealed sealed{hexField(record, "packet"), hexField(record, "ciphertext")};
        std::string message;
        ASSERT_TRUE(openRecord(sealed, recipient, record["context"].asString().c_str(), record["msg_id"].asUInt64(),
                               message));
        const Bytes expected = hexField(record, "message_hex");
        EXPECT_EQ(message, std::string(expected.begin(), expected.end()));
    }
}

TEST(HydrogenReader, OpensOurRecordsMadeWithTheSystemRandomSource) {
    const hydro_kx_keypair recipient = recipientKeys("RB");
    for (const std::string& message : {std::string(), std::string("hello"), std::string(16, 'x'),
                                      std::string("line one\r\nline two \xc3\xa9"), std::string(1000, '\x7f')}) {
        SCOPED_TRACE("length " + std::to_string(message.size()));
        const Sealed sealed = sealForRecipient(message, recipient, "Launcher");
        // Starting from a text that is not in the list shows that openRecord really assigned the
        // result, which matters for the empty message.
        std::string opened = "untouched";
        ASSERT_TRUE(openRecord(sealed, recipient, "Launcher", 0, opened));
        EXPECT_EQ(opened, message);
    }
}

TEST(HydrogenReader, RecordsOfOneMessageDifferEachTime) {
    const hydro_kx_keypair recipient = recipientKeys("RA");
    const Sealed first = sealForRecipient("same", recipient, "Launcher");
    const Sealed second = sealForRecipient("same", recipient, "Launcher");
    // Each sealing takes a new ephemeral key and a new IV, so neither half should repeat even for
    // equal input.
    EXPECT_NE(first.packet, second.packet);
    EXPECT_NE(first.box, second.box);
}

TEST(HydrogenReader, RefusesChangedBytesWrongContextWrongIdAndWrongKey) {
    const hydro_kx_keypair recipient = recipientKeys("RA");
    const std::string message = "a message of more than one block";
    const Sealed sealed = sealForRecipient(message, recipient, "Launcher");
    std::string opened;
    // The untouched record must open first, otherwise the refusals below would prove nothing.
    ASSERT_TRUE(openRecord(sealed, recipient, "Launcher", 0, opened));

    struct Change {
        const char* what;
        bool inPacket;
        std::size_t at;
    };
    // Offsets count from zero: the packet has 32 bytes, and in the box the IV fills 0 to 19, the
    // MAC 20 to 35 and the ciphertext starts at 36. The message has 32 characters, so 36 + 31 is
    // the box's last byte.
    const Change changes[] = {
        {"packet first byte", true, 0},
        {"packet last byte", true, 31},
        {"synthetic IV", false, 3},
        {"MAC", false, 25},
        {"first ciphertext byte", false, 36},
        {"last ciphertext byte", false, 36 + 31},
    };
    for (const Change& change : changes) {
        // A new copy each round ties every refusal to a single flipped bit.
        Sealed altered = sealed;
        (change.inPacket ? altered.packet : altered.box)[change.at] ^= 0x01;
        EXPECT_FALSE(openRecord(altered, recipient, "Launcher", 0, opened)) << change.what;
    }
    Sealed shortened = sealed;
    shortened.box.pop_back();
    EXPECT_FALSE(openRecord(shortened, recipient, "Launcher", 0, opened)) << "last byte cut off";

    // Only the case of one letter differs and the length stays the same, so the refusal comes from
    // the content of the context.
    EXPECT_FALSE(openRecord(sealed, recipient, "launcher", 0, opened)) << "context";
    EXPECT_FALSE(openRecord(sealed, recipient, "Launcher", 1, opened)) << "message id";
    EXPECT_FALSE(openRecord(sealed, recipientKeys("RB"), "Launcher", 0, opened)) << "other recipient";
}

}  // namespace
