// The block numbers one worker of a pass transfers, in order. Random order is a keyed
// permutation of all the file's blocks, shared out among the workers so that within one round
// through the file no block comes twice, whichever worker takes it; a pass that outlasts the
// round starts another with the next key. Sequential order runs upward from the worker's share
// of the file and wraps at its end.
#pragma once

#include <cstdint>

namespace korvex {

class BlockOrder {
 public:
  // `blocks` > 0; the worker is `worker` of `workers`.
  BlockOrder(std::uint64_t blocks, bool random, std::uint64_t key, unsigned worker,
             unsigned workers);

  std::uint64_t Next() {
    if (!random_) {
      const std::uint64_t block = position_;
      if (++position_ == blocks_) position_ = 0;
      return block;
    }
    for (;;) {
      if (position_ > mask_) NextRound();
      const std::uint64_t block = Permute(position_);
      position_ += stride_;
      if (block < blocks_) return block;
    }
  }

 private:
  // A bijection of [0, 2^bits): rounds of an odd multiply plus a key and an xor with the high
  // half shifted down, each invertible modulo 2^bits.
  std::uint64_t Permute(std::uint64_t x) const {
    for (const std::uint64_t key : keys_) {
      x = (x * 0x9E3779B97F4A7C15ull + key) & mask_;
      x ^= x >> shift_;
    }
    return x;
  }
  void NextRound();

  std::uint64_t blocks_;
  bool random_;
  std::uint64_t key_;
  std::uint64_t first_;
  std::uint64_t stride_;
  std::uint64_t mask_ = 0;  // 2^bits - 1, the smallest such that covers every block
  unsigned shift_ = 1;
  std::uint64_t keys_[3] = {};
  std::uint64_t position_;
};

}  // namespace korvex
