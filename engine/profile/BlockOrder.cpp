#include "engine/profile/BlockOrder.h"

#include <bit>

#include "platform/values/SplitMix.h"

namespace korvex {

BlockOrder::BlockOrder(std::uint64_t blocks, bool random, std::uint64_t key, unsigned worker,
                       unsigned workers)
    : blocks_(blocks), random_(random), key_(key), first_(worker), stride_(workers) {
  if (!random_) {
    position_ = blocks_ * worker / workers;
    return;
  }
  const unsigned bits = static_cast<unsigned>(std::bit_width(blocks_ - 1));
  mask_ = bits == 0 ? 0 : ~std::uint64_t{0} >> (64 - bits);
  shift_ = bits / 2 + 1;
  // With fewer blocks than workers, workers share blocks: the file allows no better.
  first_ %= mask_ + 1;
  --key_;  // NextRound steps it to the first key
  NextRound();
}

void BlockOrder::NextRound() {
  std::uint64_t state = ++key_;
  for (std::uint64_t& key : keys_) key = SplitMix64(state);
  position_ = first_;
}

}  // namespace korvex
