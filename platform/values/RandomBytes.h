// Pseudo-random bytes in bulk, for data that no compressing or deduplicating drive can shrink:
// xoshiro256** (8 bytes a step, several GB/s), seeded from the system's entropy, so no two runs
// write the same bytes; or seeded by the caller, for bytes that can be made again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace korvex {

class RandomBytes {
 public:
  RandomBytes();
  // The sequence of `seed` (spread over the state by splitmix64): the same bytes every time.
  explicit RandomBytes(std::uint64_t seed);
  // Fills the buffer, every byte of it, with the sequence's next bytes.
  void Fill(unsigned char* buffer, std::size_t size);
  // Twelve lowercase hex digits of the sequence, for a file name no other file has.
  std::string HexName();

 private:
  std::uint64_t Next();
  std::array<std::uint64_t, 4> state_;
};

}  // namespace korvex
