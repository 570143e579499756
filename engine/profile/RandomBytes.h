// Incompressible bytes for the data a write test sends, new for every pass so that a drive that
// compresses or deduplicates gains nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvex {

// Fills the buffer (its size a multiple of 8) with the xoshiro256** sequence of the seed.
void FillRandomBytes(unsigned char* buffer, std::size_t size, std::uint64_t seed);

}  // namespace korvex
