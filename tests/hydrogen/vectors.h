#pragma once
// Known answers made with real builds of libhydrogen (vectors.json, embedded
// at build time), and hex helpers that do not go through the code under test.

#include <json/value.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tidewell::test {

const Json::Value& hydrogenVectors();

using Bytes = std::vector<std::uint8_t>;

Bytes bytesFromHex(const std::string& hex);
std::string hexFromBytes(const std::uint8_t* bytes, std::size_t length);
inline std::string hexFromBytes(const Bytes& bytes) { return hexFromBytes(bytes.data(), bytes.size()); }

// A field holding hex, decoded.
inline Bytes hexField(const Json::Value& value, const char* name) { return bytesFromHex(value[name].asString()); }

}  // namespace tidewell::test
