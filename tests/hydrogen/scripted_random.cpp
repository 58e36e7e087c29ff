/*
 * Serves scripted bytes in place of real randomness from one Script shared by the whole process.
 * Setting a script replaces that object whole, which clears the draw log and the position;
 * hydro_random_buf then notes each length and reads from the generator if one is set, else from
 * the queue.
 */
#include "scripted_random.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "hydrogen/hydrogen.h"
#include "hydrogen/random.h"

namespace tidewell::test {

namespace {

struct Script {
    std::vector<std::uint8_t> queue;
    std::size_t next = 0;
    std::unique_ptr<quarvel::hydrogen::detail::RandomGenerator> generator;
    std::vector<std::size_t> draws;
};

Script& script() {
    static Script instance;
    return instance;
}

}  // namespace

void scriptRandomBytes(const std::vector<std::uint8_t>& bytes) {
    script() = Script{};
    script().queue = bytes;
}

void scriptRandomSeed(const std::vector<std::uint8_t>& seed48) {
    script() = Script{};
    script().generator = std::make_unique<quarvel::hydrogen::detail::RandomGenerator>();
    script().generator->seed(seed48.data());
}

const std::vector<std::size_t>& scriptedRandomDraws() { return script().draws; }

std::size_t scriptedRandomBytesLeft() { return script().queue.size() - script().next; }

}  // namespace tidewell::test

using tidewell::test::script;

extern "C" int hydro_init(void) { return 0; }

extern "C" void hydro_random_buf(void* out, size_t out_len) {
    auto& current = script();
    current.draws.push_back(out_len);
    auto* bytes = static_cast<std::uint8_t*>(out);
    if (current.generator) {
        current.generator->draw(bytes, out_len);
        return;
    }
    // next never passes queue.size(), so the subtraction cannot wrap. After 32 of 32 bytes, a draw
    // of 20 fails the test, gets zeros and leaves next where it was.
    if (out_len > current.queue.size() - current.next) {
        ADD_FAILURE() << "a draw of " << out_len << " random bytes goes beyond the script";
        std::memset(bytes, 0, out_len);
        return;
    }
    std::memcpy(bytes, current.queue.data() + current.next, out_len);
    current.next += out_len;
}
