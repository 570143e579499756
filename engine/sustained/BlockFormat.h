// The sustained test's block format: every 4 KiB sector carries its own byte offset, the run's
// id and a payload that can be made anew from those two alone; a block's first sector also holds
// a header with the block's sequence and an XXH3-64 checksum of the whole block. A block read
// back is checked against its checksum first and, only when that fails, sector by sector, so
// every fault is classified (moved, zeros, erased, flipped bits, stale, garbage).
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvex {

constexpr std::size_t kSectorSize = 4096;

// Makes the block written at byte `offset` (a multiple of kSectorSize) of `size` bytes (a
// multiple of kSectorSize) as the `sequence`th block of run `run_id`.
void MakeBlock(unsigned char* block, std::size_t size, std::uint64_t run_id, std::uint64_t offset,
               std::uint64_t sequence);

// Bytes of each kind found by the checks, and where the first fault lies.
struct VerifyTally {
  std::int64_t good = 0;
  std::int64_t moved = 0;  // another offset's sector of this run: the drive wraps
  std::int64_t zeros = 0;
  std::int64_t erased = 0;   // all 0xFF
  std::int64_t flipped = 0;  // this sector with 1 to 64 bits wrong
  std::int64_t flipped_bits = 0;
  std::int64_t stale = 0;  // a sector of another run at this offset: the writes were dropped
  std::int64_t garbage = 0;
  std::int64_t unreadable = 0;
  std::int64_t first_bad = -1;    // byte-exact for flipped bits, else the sector's offset
  std::int64_t last_bad_end = 0;  // the end of the last bad sector
  std::int64_t wrap_period = -1;  // the smallest forward distance of a moved sector's origin

  std::int64_t Bad() const {
    return moved + zeros + erased + flipped + stale + garbage + unreadable;
  }
  // A bad stretch [at, at + length) counted in.
  void MarkBad(std::int64_t at, std::int64_t end);
  // Another tally of other blocks counted in: the same figures whatever the order.
  void Add(const VerifyTally& other);
};

// Checks the block read at `offset` against run `run_id` and adds it to the tally.
void CheckBlock(const unsigned char* block, std::size_t size, std::uint64_t run_id,
                std::uint64_t offset, VerifyTally& tally);

// The block header's checksum field read back (for tests and the benchmark).
std::uint64_t BlockChecksum(const unsigned char* block, std::size_t size);

}  // namespace korvex
