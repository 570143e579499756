// The order of blocks a profile test transfers: random rounds are permutations of the whole
// file, shared by the workers without overlap; sequential order runs on and wraps.
#include "engine/profile/BlockOrder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace korvex {
namespace {

// One worker's first `blocks` values: every block once, whatever the count and key.
TEST(BlockOrder, OneRoundVisitsEveryBlockOnce) {
  for (const std::uint64_t blocks : {1ull, 2ull, 3ull, 5ull, 64ull, 1000ull, 4097ull, 262147ull}) {
    for (const std::uint64_t key : {0ull, 1ull, 0xDEADBEEFull}) {
      BlockOrder order(blocks, true, key, 0, 1);
      std::vector<bool> seen(blocks, false);
      for (std::uint64_t i = 0; i < blocks; ++i) {
        const std::uint64_t block = order.Next();
        ASSERT_LT(block, blocks) << "blocks " << blocks << " key " << key;
        ASSERT_FALSE(seen[block]) << "block " << block << " again in round of " << blocks;
        seen[block] = true;
      }
    }
  }
}

// The next round is a permutation again, in another order, and keys give other orders.
TEST(BlockOrder, RoundsAndKeysDiffer) {
  const std::uint64_t blocks = 10000;
  BlockOrder order(blocks, true, 7, 0, 1);
  std::vector<std::uint64_t> first, second;
  for (std::uint64_t i = 0; i < blocks; ++i) first.push_back(order.Next());
  for (std::uint64_t i = 0; i < blocks; ++i) second.push_back(order.Next());
  EXPECT_NE(first, second);
  EXPECT_EQ(std::set<std::uint64_t>(second.begin(), second.end()).size(), blocks);
  BlockOrder other(blocks, true, 8, 0, 1);
  std::vector<std::uint64_t> third;
  for (std::uint64_t i = 0; i < blocks; ++i) third.push_back(other.Next());
  EXPECT_NE(first, third);
  // Not merely shifted: neighbours in the order are far apart in the file on the whole.
  std::uint64_t adjacent = 0;
  for (std::uint64_t i = 1; i < blocks; ++i) adjacent += first[i] == first[i - 1] + 1;
  EXPECT_LT(adjacent, blocks / 100);
}

// Sixteen workers of one pass with the same key: what they take within their shares never
// overlaps.
TEST(BlockOrder, WorkersShareARoundWithoutOverlap) {
  const std::uint64_t blocks = 100003;
  const unsigned workers = 16;
  std::set<std::uint64_t> taken;
  std::uint64_t count = 0;
  for (unsigned w = 0; w < workers; ++w) {
    BlockOrder order(blocks, true, 42, w, workers);
    for (std::uint64_t i = 0; i < blocks / workers * 9 / 10; ++i, ++count) {
      const std::uint64_t block = order.Next();
      ASSERT_LT(block, blocks);
      taken.insert(block);
    }
  }
  EXPECT_EQ(taken.size(), count);
}

// More workers than blocks: each still gets blocks of the file.
TEST(BlockOrder, MoreWorkersThanBlocks) {
  for (unsigned w = 0; w < 16; ++w) {
    BlockOrder order(3, true, 1, w, 16);
    for (int i = 0; i < 10; ++i) ASSERT_LT(order.Next(), 3u);
  }
}

TEST(BlockOrder, SequentialStartsAtTheWorkersShareAndWraps) {
  BlockOrder first(10, false, 0, 0, 2);
  BlockOrder second(10, false, 0, 1, 2);
  std::vector<std::uint64_t> a, b;
  for (int i = 0; i < 12; ++i) {
    a.push_back(first.Next());
    b.push_back(second.Next());
  }
  EXPECT_EQ(a, (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1}));
  EXPECT_EQ(b, (std::vector<std::uint64_t>{5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6}));
}

}  // namespace
}  // namespace korvex
