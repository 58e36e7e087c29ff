// Each building block of our libhydrogen against the library's own answers.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hydrogen/gimli.h"
#include "hydrogen/hydrogen.h"
#include "hydrogen/random.h"
#include "hydrogen/secretbox.h"
#include "hydrogen/x25519.h"
#include "vectors.h"

namespace {

using namespace quarvel::hydrogen::detail;
using tidewell::test::Bytes;
using tidewell::test::bytesFromHex;
using tidewell::test::hexField;
using tidewell::test::hexFromBytes;
using tidewell::test::hydrogenVectors;

// Returns a reference into the static document of hydrogenVectors(), so rows stay valid for the
// whole run. A name the document lacks gives a null value, over which a loop runs zero times, so
// the name must match the JSON spelling exactly.
const Json::Value& primitives(const char* name) { return hydrogenVectors()["primitives"][name]; }

TEST(HydrogenGimli, TaggedPermutationMatchesLibrary) {
    for (const auto& row : primitives("gimli")) {
        Bytes state = hexField(row, "state_in");
        ASSERT_EQ(state.size(), kGimliStateBytes);
        gimliPermuteTagged(state.data(), static_cast<std::uint8_t>(row["tag"].asUInt()));
        EXPECT_EQ(hexFromBytes(state), row["state_out"].asString()) << "tag " << row["tag"].asUInt();
    }
}

TEST(HydrogenHash, MatchesLibraryKeyedAndUnkeyed) {
    for (const auto& row : primitives("hash")) {
        const std::string context = row["ctx"].asString();
        const Bytes message = hexField(row, "message_hex");
        // A JSON null marks an unkeyed row; it becomes an empty vector here and a null key pointer
        // in the call below.
        const Bytes key = row["key"].isNull() ? Bytes{} : hexField(row, "key");
        Bytes out(row["out_len"].asUInt());
        SCOPED_TRACE(context + " keyed=" + std::to_string(!key.empty()) + " mlen=" +
                     std::to_string(message.size()) + " out=" + std::to_string(out.size()));
        ASSERT_EQ(hydro_hash_hash(out.data(), out.size(), message.data(), message.size(), context.data(),
                                  key.empty() ? nullptr : key.data()),
                  0);
        EXPECT_EQ(hexFromBytes(out), row["out"].asString());
    }
}

TEST(HydrogenHash, RefusesOutputLengthsOutsideTheLibraryRange) {
    std::uint8_t out[16];
    // The buffer has room for both lengths, so the -1 comes from the length check itself: 15 and 0
    // lie below the shortest hash the library gives.
    EXPECT_EQ(hydro_hash_hash(out, 15, "", 0, "testctx1", nullptr), -1);
    EXPECT_EQ(hydro_hash_hash(out, 0, "", 0, "testctx1", nullptr), -1);
}

TEST(HydrogenKdf, MatchesLibrary) {
    for (const auto& row : primitives("kdf")) {
        const Bytes key = hexField(row, "key");
        Bytes out(row["out_len"].asUInt());
        SCOPED_TRACE(row["ctx"].asString() + " id=" + row["id"].asString());
        ASSERT_EQ(hydro_kdf_derive_from_key(out.data(), out.size(), row["id"].asUInt64(),
                                            row["ctx"].asString().data(), key.data()),
                  0);
        EXPECT_EQ(hexFromBytes(out), row["out"].asString());
    }
}

TEST(HydrogenSecretbox, EncryptionWithGivenIvMatchesLibrary) {
    for (const auto& row : primitives("secretbox_with_iv")) {
        const Bytes key = hexField(row, "key");
        const Bytes iv = hexField(row, "iv");
        const Bytes message = hexField(row, "message_hex");
        Bytes box(message.size() + hydro_secretbox_HEADERBYTES);
        SCOPED_TRACE("mlen=" + std::to_string(message.size()) + " id=" + row["msg_id"].asString());
        // hydro_secretbox_encrypt draws its own IV; this entry takes it from the row, which makes
        // the output repeatable without a scripted random source.
        secretboxEncryptWithIv(box.data(), message.data(), message.size(), row["msg_id"].asUInt64(),
                               row["ctx"].asString().data(), key.data(), iv.data());
        EXPECT_EQ(hexFromBytes(box), row["ciphertext"].asString());
    }
}

TEST(HydrogenX25519, MatchesLibraryIncludingUnmaskedTopBitAndLowOrderPoints) {
    for (const auto& row : primitives("x25519")) {
        const Bytes scalar = hexField(row, "scalar");
        const Bytes u = hexField(row, "u");
        std::uint8_t out[32];
        SCOPED_TRACE(row["name"].asString());
        const bool agreed = x25519(out, scalar.data(), u.data());
        // x25519 reports success as true and the library as 0, so the two are compared as
        // booleans. A point the library refuses must be refused here as well.
        EXPECT_EQ(agreed, row["library_rc"].asInt() == 0);
        if (agreed) {
            EXPECT_EQ(hexFromBytes(out, 32), row["library_out"].asString());
        }
    }
}

// Iterating k, u <- X25519(k, u), k, as in RFC 7748 section 5.2.
std::string iterateX25519(int times) {
    // The first byte is 9 and the rest are zero, which as a little-endian number is u = 9, the
    // base point; the same bytes serve as the first scalar.
    std::uint8_t k[32] = {9}, u[32] = {9}, out[32];
    for (int i = 0; i < times; ++i) {
        x25519(out, k, u);
        // The old scalar must move to u before k takes the new result; in the other order both
        // would hold out and the sequence would be lost.
        std::memcpy(u, k, 32);
        std::memcpy(k, out, 32);
    }
    return hexFromBytes(k, 32);
}

TEST(HydrogenX25519, IteratedOnceAndThousandTimesMatchesLibrary) {
    const auto& iterated = primitives("x25519_iterated");
    EXPECT_EQ(iterateX25519(1), iterated["iter1"].asString());
    EXPECT_EQ(iterateX25519(1000), iterated["iter1000"].asString());
}

TEST(HydrogenX25519, IteratedMillionTimesMatchesLibrary) {
    // About a million scalar multiplications: opt-in, not part of every run.
    if (std::getenv("TIDEWELL_LONG_TESTS") == nullptr)
        GTEST_SKIP() << "a million X25519 iterations; set TIDEWELL_LONG_TESTS=1 to run";
    EXPECT_EQ(iterateX25519(1000000), primitives("x25519_iterated")["iter1000000"].asString());
}

TEST(HydrogenRandom, GeneratorFromSeedMatchesLibraryDraws) {
    for (const auto& row : primitives("prg")) {
        const Bytes seed = hexField(row, "seed48");
        // Each row gets a fresh generator, but the draws within a row share it: a draw depends on
        // the ones before it, so they must run in the recorded order with the recorded lengths.
        RandomGenerator generator;
        generator.seed(seed.data());
        SCOPED_TRACE(row["seed48"].asString());
        for (Json::ArrayIndex i = 0; i < row["draws"].size(); ++i) {
            Bytes draw(row["draw_lengths"][i].asUInt());
            generator.draw(draw.data(), draw.size());
            EXPECT_EQ(hexFromBytes(draw), row["draws"][i].asString()) << "draw " << i;
        }
    }
}

TEST(HydrogenRandom, OperatingSystemSeededDrawsDiffer) {
    std::uint8_t first[32], second[32];
    ASSERT_EQ(hydro_init(), 0);
    hydro_random_buf(first, sizeof first);
    hydro_random_buf(second, sizeof second);
    EXPECT_NE(hexFromBytes(first, 32), hexFromBytes(second, 32));
    // 64 zero digits are 32 zero bytes, so this catches a source that clears the buffer without
    // filling it.
    EXPECT_NE(hexFromBytes(first, 32), std::string(64, '0'));
}

TEST(HydrogenHex, DecodesAsTheLibrary) {
    for (const auto& row : primitives("hex2bin")) {
        const std::string input = row["input"].asString();
        Bytes out(row["bin_maxlen"].asUInt(), 0);
        SCOPED_TRACE("input \"" + input + "\" into " + std::to_string(out.size()));
        // Cleared first so that the value checked after a failure was set by this call.
        errno = 0;
        const int count = hydro_hex2bin(out.data(), out.size(), input.data(), input.size(), nullptr, nullptr);
        EXPECT_EQ(count, row["rc"].asInt());
        if (count < 0) {
            EXPECT_EQ(errno, row["errno"].asInt());
        } else {
            EXPECT_EQ(hexFromBytes(out.data(), static_cast<std::size_t>(count)), row["bin"].asString());
        }
    }
}

TEST(HydrogenHex, IgnoredCharactersOnlyBetweenWholeBytesAndEndPointer) {
    std::uint8_t out[4];
    const char* end = nullptr;
    const std::string spaced = "0a:ff";
    // The colon is skipped between the whole bytes 0a and ff, leaving two bytes; in the next
    // string it splits the pair 0a, which gives -1.
    EXPECT_EQ(hydro_hex2bin(out, sizeof out, spaced.data(), spaced.size(), ":", nullptr), 2);
    EXPECT_EQ(out[1], 0xff);
    const std::string split = "0:aff";
    EXPECT_EQ(hydro_hex2bin(out, sizeof out, split.data(), split.size(), ":", nullptr), -1);

    const std::string trailing = "0aff!rest";
    // With an end pointer, decoding stops at the first character that is not hex and reports it:
    // four digits make two bytes, and end points at the '!' at index 4.
    EXPECT_EQ(hydro_hex2bin(out, sizeof out, trailing.data(), trailing.size(), nullptr, &end), 2);
    EXPECT_EQ(end, trailing.data() + 4);

    // Ten digits make five bytes, one more than out holds; errno names the cause, which the -1
    // alone does not.
    const std::string tooLong = "0102030405";
    errno = 0;
    EXPECT_EQ(hydro_hex2bin(out, sizeof out, tooLong.data(), tooLong.size(), nullptr, &end), -1);
    EXPECT_EQ(errno, ERANGE);
}

TEST(HydrogenHex, EncodesLowerCaseWithTerminator) {
    const std::uint8_t bytes[] = {0x00, 0x09, 0x0a, 0xf0, 0xff, 0x5c};
    // Six bytes give twelve digits and a terminator, exactly 13. After the fill with 'x',
    // EXPECT_STREQ can pass only if the call writes the terminator itself.
    char hex[13];
    std::memset(hex, 'x', sizeof hex);
    EXPECT_EQ(hydro_bin2hex(hex, sizeof hex, bytes, sizeof bytes), hex);
    EXPECT_STREQ(hex, "00090af0ff5c");
}

TEST(HydrogenHexDeathTest, EncodingIntoTooSmallBufferEndsTheProcess) {
    const std::uint8_t bytes[2] = {1, 2};
    // Two bytes need four digits and a terminator, so four characters are one short.
    char hex[4];
    EXPECT_DEATH(hydro_bin2hex(hex, sizeof hex, bytes, sizeof bytes), "");
}

}  // namespace
