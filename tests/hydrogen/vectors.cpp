/*
 * Parses the embedded JSON once, on first use, and converts between hex and bytes for the tests.
 * The parsed document is not changed afterwards, so references into it stay valid; a parse error
 * throws, and a later call tries again.
 */
#include "vectors.h"

#include <json/reader.h>

#include <memory>
#include <stdexcept>

extern const char kHydrogenVectorsJson[];

namespace tidewell::test {

const Json::Value& hydrogenVectors() {
    static const Json::Value vectors = [] {
        Json::Value root;
        std::string errors;
        const std::string text = kHydrogenVectorsJson;
        std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors))
            throw std::runtime_error("vectors.json: " + errors);
        return root;
    }();
    return vectors;
}

Bytes bytesFromHex(const std::string& hex) {
    if (hex.size() % 2 != 0) throw std::invalid_argument("odd hex: " + hex);
    Bytes bytes(hex.size() / 2);
    // Each pair is read in base 16: in "0aff", i = 1 takes "ff" and gives 255.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    return bytes;
}

std::string hexFromBytes(const std::uint8_t* bytes, std::size_t length) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < length; ++i) {
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 15];
    }
    return hex;
}

}  // namespace tidewell::test
