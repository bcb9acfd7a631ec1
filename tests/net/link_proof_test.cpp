// The token a link sends to prove the other end receives our frames: nobody who reads many
// tokens, as a player who joins and leaves again and again can, learns the next one.
#include "net/link_fixture.h"

#include <array>
#include <random>
#include <cstdint>

#include "net/link_proof.h"

namespace linktest {
namespace {

// A 64-bit Mersenne twister's output function and its inverse, and the next word of its
// state from a window of n = 312 outputs in a row: what a forger who reads that many tokens
// of a generator of that kind would compute.
std::uint64_t undo_right(std::uint64_t y, int shift, std::uint64_t mask) {
    std::uint64_t x = y;
    for (int i = 0; i < 64 / shift + 1; ++i) x = y ^ ((x >> shift) & mask);
    return x;
}

std::uint64_t undo_left(std::uint64_t y, int shift, std::uint64_t mask) {
    std::uint64_t x = y;
    for (int i = 0; i < 64 / shift + 1; ++i) x = y ^ ((x << shift) & mask);
    return x;
}

std::uint64_t temper(std::uint64_t y) {
    y ^= (y >> 29) & 0x5555555555555555ULL;
    y ^= (y << 17) & 0x71D67FFFEDA60000ULL;
    y ^= (y << 37) & 0xFFF7EEE000000000ULL;
    return y ^ (y >> 43);
}

std::uint64_t untemper(std::uint64_t y) {
    y = undo_right(y, 43, ~0ULL);
    y = undo_left(y, 37, 0xFFF7EEE000000000ULL);
    y = undo_left(y, 17, 0x71D67FFFEDA60000ULL);
    return undo_right(y, 29, 0x5555555555555555ULL);
}

std::uint64_t predict_next(const std::array<std::uint64_t, 312>& outputs) {
    const std::uint64_t upper = 0xFFFFFFFF80000000ULL;
    const std::uint64_t y = (untemper(outputs[0]) & upper) | (untemper(outputs[1]) & ~upper);
    const std::uint64_t next = untemper(outputs[156]) ^ (y >> 1) ^ ((y & 1) ? 0xB5026F5AA96619E9ULL : 0);
    return temper(next);
}

using LinkProof = LinkPair;

TEST_F(LinkProof, NoNumberOfTokensReadTellsTheNext) {
    // The forger's sum is right: it predicts such a generator's next output.
    std::mt19937_64 known{12345};
    std::array<std::uint64_t, 312> seen{};
    for (std::uint64_t& s : seen) s = known();
    ASSERT_EQ(predict_next(seen), known());

    auto token = [this] {
        a->proof_sent = false;
        a->proven = false;
        dp_link_proof_send(a);
        return a->proof_token;
    };
    for (std::uint64_t& s : seen) s = token();
    EXPECT_NE(predict_next(seen), token());
    for (const std::uint64_t s : seen) EXPECT_NE(s, 0u);
}

}  // namespace
}  // namespace linktest
