/*
 * Produces a byte stream from four 64-bit state words. The default constructor draws a seed and
 * delegates to the seeded one, which fills the state; Fill then takes its words from Next, and
 * HexName takes its bytes through Fill. Names and data thus share one sequence, and the order of
 * calls decides what each gets.
 */
#include "platform/values/RandomBytes.h"

#include <cstdio>
#include <cstring>
#include <random>

#include "platform/values/SplitMix.h"

namespace korvex {
namespace {

// k must be 1 to 63: a k of 0 would shift right by 64, which is undefined.
std::uint64_t RotateLeft(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

// splitmix64 spreads the entropy over the whole state, which is then never all zeros.
RandomBytes::RandomBytes(std::uint64_t seed) {
  for (std::uint64_t& word : state_) word = SplitMix64(seed);
}

RandomBytes::RandomBytes()
    : RandomBytes([] {
        std::random_device entropy;
        return (static_cast<std::uint64_t>(entropy()) << 32) ^ entropy();
      }()) {}

std::uint64_t RandomBytes::Next() {
  const std::uint64_t result = RotateLeft(state_[1] * 5, 7) * 9;
  const std::uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = RotateLeft(state_[3], 45);
  return result;
}

void RandomBytes::Fill(unsigned char* buffer, std::size_t size) {
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const std::uint64_t word = Next();
    std::memcpy(buffer + i, &word, 8);
  }
  // A tail of 1 to 7 bytes still uses up a whole word, so filling 5 and then 3 bytes differs from
  // filling 8 at once.
  if (i < size) {
    const std::uint64_t word = Next();
    std::memcpy(buffer + i, &word, size - i);
  }
}

std::string RandomBytes::HexName() {
  unsigned char bytes[6];
  Fill(bytes, sizeof bytes);
  char text[2 * sizeof bytes + 1];
  for (std::size_t i = 0; i < sizeof bytes; ++i) std::snprintf(text + 2 * i, 3, "%02x", bytes[i]);
  return text;
}

}  // namespace korvex
