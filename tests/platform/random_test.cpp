#include "platform/values/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/os/Env.h"
#include "platform/os/FaultEnv.h"

namespace korvex {
namespace {

TEST(RandomTest, FollowsTheLinearCongruentialSequence) {
  SetRandSeed(0);
  // seed 1, then 1 * 134775813 + 1; each scaled by the bound onto its top bits.
  EXPECT_EQ(Random(1u << 16), 0u);
  EXPECT_EQ(Random(1u << 16), 134775814u >> 16);
  SetRandSeed(0xFFFFFFFFu);
  EXPECT_EQ(Random(1000), static_cast<std::uint32_t>((std::uint64_t{0xFFFFFFFFu * 134775813u + 1u} *
                                                      1000) >> 32));
  SetRandSeed(42);
  for (int i = 0; i < 100000; ++i) ASSERT_LT(Random(255), 255u);
}

// The fill is the same sequence as one Random call per byte, for every length around the
// fill's internal block size, and it leaves the generator where those calls would.
TEST(RandomTest, FillMatchesSuccessiveRandomCalls) {
  for (std::size_t size : {0, 1, 15, 16, 17, 31, 32, 33, 1000}) {
    SetRandSeed(12345);
    std::vector<unsigned char> expected(size);
    for (unsigned char& byte : expected) byte = static_cast<unsigned char>(Random(255));
    const std::uint32_t after = Random(0xFFFFFFFFu);

    SetRandSeed(12345);
    std::vector<unsigned char> filled(size, 0xEE);
    FillRandom(filled.data(), filled.size(), 255);
    EXPECT_EQ(filled, expected) << size;
    EXPECT_EQ(Random(0xFFFFFFFFu), after) << size;
  }
}

TEST(RandomTest, FillWithBound255CoversEveryValueButNever255) {
  Randomize();
  std::vector<unsigned char> buffer(16 << 20, 255);
  FillRandom(buffer.data(), buffer.size(), 255);
  std::array<std::size_t, 256> counts{};
  for (unsigned char byte : buffer) ++counts[byte];
  EXPECT_EQ(counts[255], 0u);
  const std::size_t expected = buffer.size() / 255;
  for (int value = 0; value < 255; ++value) {
    // Each value within 5% of its share: a fill stuck on a few values, or skewed, fails.
    EXPECT_NEAR(static_cast<double>(counts[value]), static_cast<double>(expected),
                expected * 0.05)
        << value;
  }
}

TEST(RandomTest, RandomizeSeedsFromTheCounterLow32Bits) {
  FaultEnv env;
  ScopedEnv scoped(env);
  env.FreezeClock(0x123456789ABCLL);
  Randomize();
  const std::uint32_t seeded = Random(0xFFFFFFFFu);
  SetRandSeed(0x56789ABCu);
  EXPECT_EQ(Random(0xFFFFFFFFu), seeded);
}

TEST(RandomTest, TwoRandomizedFillsDiffer) {
  std::vector<unsigned char> first(4096), second(4096);
  Randomize();
  FillRandom(first.data(), first.size(), 255);
  Randomize();
  FillRandom(second.data(), second.size(), 255);
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace korvex
