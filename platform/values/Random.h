// The runtime's random generator: a 32-bit linear congruential sequence, seeded per run.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvex {

// Seeds the generator from the low 32 bits of the performance counter.
void Randomize();
// Sets the seed directly (tests).
void SetRandSeed(std::uint32_t seed);
// A whole number from 0 to bound - 1, each about equally likely.
std::uint32_t Random(std::uint32_t bound);
// Stores Random(bound) into every byte of the buffer, from the first to the last.
void FillRandom(unsigned char* buffer, std::size_t size, std::uint32_t bound);

}  // namespace korvex
