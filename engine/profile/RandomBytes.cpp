#include "engine/profile/RandomBytes.h"

#include <bit>
#include <cstring>

#include "engine/profile/SplitMix.h"

namespace korvex {

void FillRandomBytes(unsigned char* buffer, std::size_t size, std::uint64_t seed) {
  // The state from splitmix64 of the seed, as xoshiro's authors advise.
  std::uint64_t s[4];
  for (std::uint64_t& word : s) word = SplitMix64(seed);
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    const std::uint64_t value = std::rotl(s[1] * 5, 7) * 9;
    const std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = std::rotl(s[3], 45);
    std::memcpy(buffer + i, &value, 8);
  }
}

}  // namespace korvex
