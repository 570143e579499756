#include "platform/values/Random.h"

#include "platform/os/Counter.h"

namespace korvex {

namespace {

std::uint32_t rand_seed = 0;

constexpr std::uint32_t kMultiplier = 134775813u;

inline std::uint32_t Step(std::uint32_t seed) { return seed * kMultiplier + 1u; }

// Scales the 32-bit seed onto 0 .. bound - 1.
inline std::uint32_t Scale(std::uint32_t seed, std::uint32_t bound) {
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(seed) * bound) >> 32);
}

}  // namespace

void Randomize() { rand_seed = static_cast<std::uint32_t>(QueryPerformanceCounter()); }

void SetRandSeed(std::uint32_t seed) { rand_seed = seed; }

std::uint32_t Random(std::uint32_t bound) {
  rand_seed = Step(rand_seed);
  return Scale(rand_seed, bound);
}

// The sequence is the same as that of successive Random calls. A plain loop is bound by the
// latency of one multiply per byte, so the bytes are produced in kLanes interleaved runs: lane j
// holds the seed of byte i + j and steps kLanes places at a time, seed * A + C with A and C the
// generator applied kLanes times. The lanes are independent, which lets the compiler keep them
// in vector registers.
void FillRandom(unsigned char* buffer, std::size_t size, std::uint32_t bound) {
  constexpr std::size_t kLanes = 16;
  std::uint32_t seed = rand_seed;
  std::size_t i = 0;
  if (size >= kLanes) {
    std::uint32_t lane[kLanes];
    std::uint32_t multiplier = 1, increment = 0;  // the generator applied kLanes times
    for (std::size_t j = 0; j < kLanes; ++j) {
      seed = Step(seed);
      lane[j] = seed;
      multiplier *= kMultiplier;
      increment = Step(increment);
    }
    for (;;) {
      for (std::size_t j = 0; j < kLanes; ++j) {
        buffer[i + j] = static_cast<unsigned char>(Scale(lane[j], bound));
      }
      i += kLanes;
      if (size - i < kLanes) break;
      for (std::size_t j = 0; j < kLanes; ++j) lane[j] = lane[j] * multiplier + increment;
    }
    seed = lane[kLanes - 1];
  }
  for (; i < size; ++i) {
    seed = Step(seed);
    buffer[i] = static_cast<unsigned char>(Scale(seed, bound));
  }
  rand_seed = seed;
}

}  // namespace korvex
