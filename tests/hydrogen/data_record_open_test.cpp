// Sealed data records made with the operating system's randomness, opened by
// the reader's side (reader.h) with the test key pair: what the party holding
// the key does with a log file.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "logging/DataRecord.h"
#include "logging/DataRecordSealer.h"
#include "logging/LogLine.h"
#include "logging/recording_sink.h"
#include "reader.h"
#include "vectors.h"

namespace {

using logging::detail::DataRecordSealer;
using tidewell::test::Bytes;
using tidewell::test::bytesFromHex;
using tidewell::test::hexField;
using tidewell::test::hydrogenVectors;

// Seals messages with DataRecordSealer and opens them again with the matching secret key, so both
// ends of the format are checked against each other. openRecord plays the reader: it splits the
// hex into key exchange packet and box, derives the session keys and decrypts under the given
// context. Further tests make the exchange fail or pass unusable keys and expect a fixed failure
// text in place of the message. The last one sends a marked line through the log system.
hydro_kx_keypair testRecipient() {
    const Json::Value& recipient = hydrogenVectors()["recipients"]["RB"];
    hydro_kx_keypair keys;
    const Bytes pk = hexField(recipient, "pk"), sk = hexField(recipient, "sk");
    std::memcpy(keys.pk, pk.data(), 32);
    std::memcpy(keys.sk, sk.data(), 32);
    return keys;
}

std::string testRecipientHex() { return hydrogenVectors()["recipients"]["RB"]["pk"].asString(); }

bool onlyLowerCaseHex(const std::string& text) {
    return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Opens "[DATA]..." as the reader does; false when it does not open.
bool openRecord(const std::string& record, const char* context, std::string& message) {
    // 142 is the length for an empty message: 6 for the tag, 64 for the packet, 72 for the box's
    // header. Each byte takes two digits and the tag has six characters, so a whole record has an
    // even length.
    if (record.rfind("[DATA]", 0) != 0 || record.size() < 142 || record.size() % 2 != 0) return false;
    const std::string hex = record.substr(6);
    if (!onlyLowerCaseHex(hex)) return false;
    // The first 64 digits are the 32-byte packet of the key exchange; the rest is the box.
    const Bytes packet = bytesFromHex(hex.substr(0, 64));
    const Bytes box = bytesFromHex(hex.substr(64));
    const hydro_kx_keypair recipient = testRecipient();
    hydro_kx_session_keypair keys;
    // The null means no pre-shared key; the exchange yields the right keys only if the sealing
    // side used none either.
    if (hydro_kx_n_2(&keys, packet.data(), nullptr, &recipient) != 0) return false;
    // The length check above keeps this from going below zero: 142 characters leave a box of (142
    // - 70) / 2 = 36 bytes, exactly the header, and an empty text.
    std::string opened(box.size() - hydro_secretbox_HEADERBYTES, '\0');
    // The reader's rx key is the sealer's tx key. Message number and context must also match those
    // used for sealing, or decryption fails and the caller's message stays unchanged.
    if (hydro_secretbox_decrypt(&opened[0], box.data(), box.size(), 0, context, keys.rx) != 0) return false;
    message = opened;
    return true;
}

TEST(HydrogenDataRecordOpen, RecordsOpenToTheirMessages) {
    DataRecordSealer sealer(testRecipientHex(), "Launcher");
    // Covers the empty message, a null byte that would end a C string, line breaks with UTF-8
    // text, and a long message.
    const std::vector<std::string> messages = {"", "user=someone@example.com", std::string(1, '\0'),
                                               "multi\nline\r\ntext \xe2\x82\xac", std::string(300, '#')};
    std::vector<std::string> records;
    for (const std::string& message : messages) {
        SCOPED_TRACE("message of " + std::to_string(message.size()) + " bytes");
        const std::string record = sealer.seal(message);
        records.push_back(record);
        EXPECT_EQ(record.size(), 142 + 2 * message.size());
        EXPECT_TRUE(onlyLowerCaseHex(record.substr(6)));
        std::string opened = "not opened";
        ASSERT_TRUE(openRecord(record, "Launcher", opened)) << record;
        EXPECT_EQ(opened, message);
    }
    // The first 70 characters are the tag and the packet. They are equal because one sealer makes
    // a single exchange and uses its keys for all its records.
    for (const std::string& record : records) EXPECT_EQ(record.substr(0, 70), records[0].substr(0, 70));

    std::string opened;
    EXPECT_FALSE(openRecord(records[1], "Launchex", opened)) << "another context";
    std::string changed = records[1];
    // Character 100 is digit 30 of the box, in its byte 15 and so within the 36-byte header. The
    // new digit is still valid hex, so the refusal comes from decryption and not from the digit
    // check.
    changed[100] = changed[100] == '0' ? '1' : '0';
    EXPECT_FALSE(openRecord(changed, "Launcher", opened)) << "one digit changed";
}

// Kept outside the function because the sealer is given a plain function pointer, which carries no
// state. Each test that uses it sets the count first.
int failingExchanges = 0;
int exchangeFailingFirst(hydro_kx_session_keypair* keys, std::uint8_t* packet, const std::uint8_t* psk,
                         const std::uint8_t* peer) {
    if (failingExchanges > 0) {
        --failingExchanges;
        return -1;
    }
    return hydro_kx_n_1(keys, packet, psk, peer);
}

TEST(HydrogenDataRecordOpen, FailedExchangeGivesFailureTextAndIsRetriedByTheNextRecord) {
    // One failure only: the first seal uses it up, the second makes the real exchange and the
    // third reuses its keys, as the equal first 70 characters show.
    failingExchanges = 1;
    DataRecordSealer sealer(testRecipientHex(), "Launcher", &exchangeFailingFirst);
    EXPECT_EQ(sealer.seal("first"), "[DATA SAVE FAILED]");
    const std::string second = sealer.seal("second");
    const std::string third = sealer.seal("third");
    std::string opened;
    ASSERT_TRUE(openRecord(second, "Launcher", opened)) << second;
    EXPECT_EQ(opened, "second");
    ASSERT_TRUE(openRecord(third, "Launcher", opened)) << third;
    EXPECT_EQ(opened, "third");
    EXPECT_EQ(third.substr(0, 70), second.substr(0, 70));
}

TEST(HydrogenDataRecordOpen, UnusableRecipientKeysNeverSealInTheClear) {
    const std::string key = testRecipientHex();
    // The first three rows fail as text: 31 bytes, 33 bytes and no hex at all. The last two are 64
    // proper digits, so checking length and digits alone would let them through.
    const struct {
        const char* what;
        std::string keyHex;
    } cases[] = {
        {"62 digits: decodes short", key.substr(0, 62)},
        {"66 digits", key + "00"},
        {"not hex", std::string(64, 'g')},
        {"low-order point 0", std::string(64, '0')},
        {"low-order point 1", "01" + std::string(62, '0')},
    };
    for (const auto& row : cases) {
        DataRecordSealer sealer(row.keyHex, "Launcher");
        EXPECT_EQ(sealer.seal("secret"), "[DATA SAVE FAILED]") << row.what;
        // A second call shows that the first failure leaves nothing behind that a later record
        // would be sealed with.
        EXPECT_EQ(sealer.seal("secret"), "[DATA SAVE FAILED]") << row.what << ", second try";
    }
}

class HydrogenDataRecordLine : public tidewell::test::LogSystemTest {};

TEST_F(HydrogenDataRecordLine, MarkedLineReachesTheLogSealed) {
    tidewell::test::RecordingSink recording;
    logging::logSystem->setSink(recording.sink());
    logging::dataRecordStream(LogLine(LogLevel::Error, "C:\\src\\Update.cpp", 9)) << "card holder Zoe";
    LogLine(LogLevel::Info, "Update.cpp", 10).stream << "plain";

    ASSERT_EQ(recording.lines().size(), 2u);
    const std::string& sealed = recording.lines()[0];
    // The log line keeps only the file name of the path it was given, so "C:\src\" does not appear
    // in the prefix.
    const std::string prefixEnd = ": Update.cpp(9)] ";
    const std::size_t recordStart = sealed.find(prefixEnd);
    ASSERT_NE(recordStart, std::string::npos) << sealed;
    EXPECT_EQ(sealed.rfind("[Error: ", 0), 0u) << sealed;
    const std::string record = sealed.substr(recordStart + prefixEnd.size());
    EXPECT_EQ(record.rfind("[DATA]", 0), 0u) << record;
    // The 15 message bytes add 30 digits to 142, giving 172.
    EXPECT_EQ(record.size(), 142u + 2 * std::strlen("card holder Zoe"));
    EXPECT_TRUE(onlyLowerCaseHex(record.substr(6))) << record;
    EXPECT_EQ(sealed.find("Zoe"), std::string::npos) << "the message is in the clear";
    EXPECT_NE(recording.lines()[1].find(")] plain"), std::string::npos) << "an unmarked line stays readable";
}

}  // namespace
