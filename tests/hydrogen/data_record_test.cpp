// Sealed data records replayed from the library's recorded runs, and the
// process-wide sealing of marked log lines with the built-in settings. The
// random source is scripted (scripted_random.cpp), so every byte is known.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hydrogen/kx.h"
#include "hydrogen/random.h"
#include "hydrogen/secretbox.h"
#include "logging/DataRecord.h"
#include "logging/DataRecordSealer.h"
#include "logging/DataRecordSettings.h"
#include "logging/LogLine.h"
#include "logging/recording_sink.h"
#include "scripted_random.h"
#include "vectors.h"

namespace {

using logging::detail::DataRecordSealer;
using tidewell::test::Bytes;
using tidewell::test::bytesFromHex;
using tidewell::test::hexField;
using tidewell::test::hexFromBytes;
using tidewell::test::hydrogenVectors;

// What a sealer must write for messages sealed one after the other, computed
// from the pieces: the generator's stream from seed gives the ephemeral
// secret, then one IV per message.
std::vector<std::string> expectedRecords(const Bytes& seed, const std::string& publicKeyHex, const char context[8],
                                         const std::vector<std::string>& messages) {
    // A second generator with the sealer's seed produces the same stream, so the sealer's random
    // bytes can be worked out apart from it.
    quarvel::hydrogen::detail::RandomGenerator generator;
    generator.seed(seed.data());
    std::uint8_t ephemeralSecret[32];
    // The order of draws is part of the expectation: 32 bytes for the secret come first, then 20
    // for each message. Any extra or swapped draw would change all the bytes after it.
    generator.draw(ephemeralSecret, sizeof ephemeralSecret);
    hydro_kx_session_keypair keys;
    std::uint8_t packet[32];
    const Bytes peer = bytesFromHex(publicKeyHex);
    EXPECT_EQ(quarvel::hydrogen::detail::kxN1WithEphemeralSecret(&keys, packet, ephemeralSecret, peer.data()), 0);

    std::vector<std::string> records;
    for (const std::string& message : messages) {
        std::uint8_t iv[20];
        generator.draw(iv, sizeof iv);
        // The box is 36 bytes longer than the message: the 20-byte IV and a 16-byte MAC.
        Bytes box(message.size() + 36);
        quarvel::hydrogen::detail::secretboxEncryptWithIv(box.data(),
                                                          reinterpret_cast<const std::uint8_t*>(message.data()),
                                                          message.size(), 0, context, keys.tx, iv);
        // The packet is repeated in every record, so each can be opened without the others.
        records.push_back("[DATA]" + hexFromBytes(packet, 32) + hexFromBytes(box));
    }
    return records;
}

TEST(HydrogenDataRecord, EveryLibraryRecordReproduced) {
    for (const auto& record : hydrogenVectors()["records"]) {
        if (record["generation"].asString() != "G1") continue;
        SCOPED_TRACE(record["id"].asString());
        const Json::Value& source = record["random_source"];
        // A run was recorded either with the very bytes it consumed or with a seed for the
        // generator. The script has to be in place before the sealer asks for randomness.
        if (source["kind"].asString() == "queue")
            tidewell::test::scriptRandomBytes(hexField(record, "random_consumed"));
        else
            tidewell::test::scriptRandomSeed(hexField(source, "seed48"));
        DataRecordSealer sealer(record["recipient_pk"].asString(), record["context"].asString().data());
        const Bytes message = hexField(record, "message_hex");
        // The vectors store the record without its tag, so it is added here.
        EXPECT_EQ(sealer.seal(std::string(message.begin(), message.end())), "[DATA]" + record["record"].asString());
    }
}

TEST(HydrogenDataRecord, LaterRecordsKeepTheFirstExchangeAndDrawOnlyAnIv) {
    const Json::Value& recipient = hydrogenVectors()["recipients"]["RB"];
    const Bytes seed(48, 0x5a);
    const std::vector<std::string> messages = {"", "second", std::string(40, 'z')};
    // Scripted before the first seal, so that the stream starts with the ephemeral secret, as
    // expectedRecords assumes.
    tidewell::test::scriptRandomSeed(seed);
    DataRecordSealer sealer(recipient["pk"].asString(), "ABCDefgh");
    std::vector<std::string> records;
    for (const std::string& message : messages) records.push_back(sealer.seal(message));

    EXPECT_EQ(records, expectedRecords(seed, recipient["pk"].asString(), "ABCDefgh", messages));
    // One draw of 32 for the exchange, then one of 20 for each of the three messages. A sealer
    // that repeated the exchange would show further draws of 32.
    EXPECT_EQ(tidewell::test::scriptedRandomDraws(), (std::vector<std::size_t>{32, 20, 20, 20}));
    // For the empty message nothing is added to the tag's 6 characters, the packet's 64 digits and
    // the box's 72.
    EXPECT_EQ(records[0].size(), 142u);
    EXPECT_EQ(records[1].substr(0, 70), records[0].substr(0, 70));
    EXPECT_EQ(records[2].substr(0, 70), records[0].substr(0, 70));
}

class HydrogenDataRecordLine : public tidewell::test::LogSystemTest {};

TEST_F(HydrogenDataRecordLine, MarkedLineIsWrittenAsPrefixAndRecordForTheBuiltInKey) {
    tidewell::test::RecordingSink recording;
    logging::logSystem->setSink(recording.sink());
    const Bytes seed(48, 0x17);
    // The expected records begin with the 32-byte draw of the exchange, so the process-wide sealer
    // must enter this test without having made one.
    tidewell::test::scriptRandomSeed(seed);

    logging::dataRecordStream(LogLine(LogLevel::Info, "src/updater/Update.cpp", 42)) << "the secret";
    // The debug line must be dropped before sealing. Had it been sealed, it would have drawn 20
    // bytes, and the IV of the warning line's record would no longer match.
    logging::dataRecordStream(LogLine(LogLevel::Debug, "Update.cpp", 43)) << "never written";
    {
        // A named line is written when it goes out of scope, so the block has to end before the
        // records are compared. Its two pieces are sealed together as the single message "second
        // 2".
        LogLine line(LogLevel::Warning, "Update.cpp", 44);
        logging::dataRecordStream(line) << "second " << 2;
    }

    const std::vector<std::string> expected = expectedRecords(
        seed, logging::dataRecordPublicKey, logging::dataRecordContext, {"the secret", "second 2"});
    ASSERT_EQ(recording.lines().size(), 2u);
    const std::string& first = recording.lines()[0];
    const std::string& second = recording.lines()[1];
    EXPECT_EQ(first.rfind("[Info: ", 0), 0u) << first;
    EXPECT_EQ(second.rfind("[Warning: ", 0), 0u) << second;
    const std::string firstPrefixEnd = ": Update.cpp(42)] ";
    const std::string secondPrefixEnd = ": Update.cpp(44)] ";
    ASSERT_NE(first.find(firstPrefixEnd), std::string::npos) << first;
    ASSERT_NE(second.find(secondPrefixEnd), std::string::npos) << second;
    // Compares everything behind the prefix, so nothing may follow the record, not even a line
    // end.
    EXPECT_EQ(first.substr(first.find(firstPrefixEnd) + firstPrefixEnd.size()), expected[0]);
    EXPECT_EQ(second.substr(second.find(secondPrefixEnd) + secondPrefixEnd.size()), expected[1]);
}

// What a log stream hands to the error-reporting client is the record the log
// then gets: sealed once, sealed again only when the message has grown.
TEST_F(HydrogenDataRecordLine, RecordTextIsTheSealedRecordTheLineWrites) {
    tidewell::test::RecordingSink recording;
    logging::logSystem->setSink(recording.sink());
    tidewell::test::scriptRandomSeed(Bytes(48, 0x29));
    std::string handedOver;
    {
        LogLine line(LogLevel::Info, "Update.cpp", 50);
        logging::dataRecordStream(line) << "first part";
        const std::string early = line.recordText();
        // Sealing again would draw a new IV and give a different text, so equality shows that the
        // first result is kept.
        EXPECT_EQ(line.recordText(), early);
        // Text added to the line's own stream belongs to the marked message too and makes the kept
        // record out of date.
        line.stream << ", second part";
        handedOver = line.recordText();
        EXPECT_NE(handedOver, early);
    }
    // Asking for the text writes nothing: after three calls the sink has the one line written at
    // the end of the block.
    ASSERT_EQ(recording.lines().size(), 1u);
    const std::string& written = recording.lines()[0];
    // The text handed over includes the prefix, so the whole lines can be compared.
    EXPECT_EQ(written, handedOver);
    const std::string prefixEnd = ": Update.cpp(50)] ";
    ASSERT_NE(written.find(prefixEnd), std::string::npos) << written;
    const std::string record = written.substr(written.find(prefixEnd) + prefixEnd.size());
    EXPECT_EQ(record.rfind("[DATA]", 0), 0u) << record;
    // The joined message has 10 + 13 = 23 bytes, so the record is 142 + 46 = 188 characters long
    // and holds both parts.
    EXPECT_EQ(record.size(), 142u + 2 * std::string("first part, second part").size());
}

}  // namespace
