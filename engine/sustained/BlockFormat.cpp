/*
 * Makes blocks whose content follows from run id, offset and sequence, and sorts a block read back
 * into good bytes and kinds of fault. MakeBlock fills the sectors first, then lays the header over
 * part of the first sector's payload, with the checksum put in last. CheckBlock hashes the whole
 * block once; on a mismatch it goes sector by sector, and looks at the header when no sector is
 * found bad. Counts and the faulty span gather in the caller's VerifyTally, and tallies filled
 * apart are joined with Add.
 */
#include "engine/sustained/BlockFormat.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/values/RandomBytes.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace korvex {
namespace {

constexpr std::uint64_t kMagic = 0x3142584556524F4Bull;  // "KORVEXB1" little-endian
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeaderAt = 16;
// The header's start, 16, plus the 24 bytes of fields before the checksum; it has to move with any
// change to Header's layout.
constexpr std::size_t kChecksumAt = 40;
// Past this many wrong bits a sector is garbage, not a sector with flipped bits.
constexpr std::int64_t kMostFlippedBits = 64;

// Copied to and from blocks byte for byte, so the order and sizes of the fields are the format
// itself: 8 + 8 + 4 + 4 + 8 = 32 bytes.
struct Header {
  std::uint64_t magic;
  std::uint64_t sequence;
  std::uint32_t block_size;
  std::uint32_t version;
  std::uint64_t checksum;
};

std::uint64_t Load(const unsigned char* at) {
  std::uint64_t value;
  std::memcpy(&value, at, 8);
  return value;
}

// The sector at byte `offset`: its tag, then xoshiro256** seeded from (run id, sector index).
void MakeSector(unsigned char* sector, std::uint64_t run_id, std::uint64_t offset) {
  std::memcpy(sector, &offset, 8);
  std::memcpy(sector + 8, &run_id, 8);
  // The product is taken before the XOR. Its factor is odd, so within a run no two sector indices
  // share a seed; offset 8192 is index 2, and index 0 seeds with the run id alone.
  RandomBytes(run_id ^ (offset / kSectorSize) * 0xD1B54A32D192ED03ull)
      .Fill(sector + 16, kSectorSize - 16);
}

bool AllWords(const unsigned char* sector, std::uint64_t word) {
  for (std::size_t i = 0; i < kSectorSize; i += 8) {
    if (Load(sector + i) != word) return false;
  }
  return true;
}

// One sector that failed the block's fast check, classified.
void CheckSector(const unsigned char* sector, bool first_of_block, std::uint64_t run_id,
                 std::uint64_t here, VerifyTally& tally) {
  const auto at = static_cast<std::int64_t>(here);
  const std::int64_t end = at + static_cast<std::int64_t>(kSectorSize);
  const std::uint64_t tag_offset = Load(sector);
  const std::uint64_t tag_run = Load(sector + 8);
  // An intact tag of this run naming another sector's offset settles the matter without a look at
  // the payload.
  if (tag_run == run_id && tag_offset != here && tag_offset % kSectorSize == 0) {
    tally.moved += kSectorSize;
    tally.MarkBad(at, end);
    // Only an origin further on counts towards the wrap period, and the smallest distance wins: of
    // origins 8 and 16 GiB ahead, 8 GiB is kept.
    if (tag_offset > here) {
      const auto distance = static_cast<std::int64_t>(tag_offset - here);
      if (tally.wrap_period < 0 || distance < tally.wrap_period) tally.wrap_period = distance;
    }
    return;
  }
  // Has to come before the stale test: at offset 0 an all-zero sector's tag equals its own offset
  // and would pass for another run's sector.
  if (AllWords(sector, 0)) {
    tally.zeros += kSectorSize;
    return tally.MarkBad(at, end);
  }
  if (AllWords(sector, ~std::uint64_t{0})) {
    tally.erased += kSectorSize;
    return tally.MarkBad(at, end);
  }
  if (tag_run != run_id && tag_offset == here) {
    tally.stale += kSectorSize;
    return tally.MarkBad(at, end);
  }
  unsigned char expected[kSectorSize];
  MakeSector(expected, run_id, here);
  // The header is compared as read: its checksum covers the block, not the sector.
  if (first_of_block) std::memcpy(expected + kHeaderAt, sector + kHeaderAt, sizeof(Header));
  std::int64_t differing = 0;
  std::int64_t first = -1;
  // Counting stops once the limit is passed, so above 64 the count is only a lower bound; the
  // garbage branch does not use it.
  for (std::size_t i = 0; i < kSectorSize && differing <= kMostFlippedBits; i += 8) {
    if (const std::uint64_t x = Load(sector + i) ^ Load(expected + i)) {
      differing += std::popcount(x);
      // The lowest differing bit gives the first wrong byte on a little-endian machine: at i = 24
      // with x = 0x10000, 16 / 8 = 2, so byte 26.
      if (first < 0) first = static_cast<std::int64_t>(i) + std::countr_zero(x) / 8;
    }
  }
  if (differing == 0) {
    tally.good += kSectorSize;
  } else if (differing <= kMostFlippedBits) {
    tally.flipped += kSectorSize;
    tally.flipped_bits += differing;
    tally.MarkBad(at + first, end);
  } else {
    tally.garbage += kSectorSize;
    tally.MarkBad(at, end);
  }
}

// A block whose every sector holds what it should while its checksum fails: the damage is in the
// header, which the sectors' check takes as read. It is compared with the header written.
void CheckHeader(const unsigned char* block, std::size_t size, std::uint64_t offset,
                 VerifyTally& tally) {
  std::vector<unsigned char> expected(block, block + size);
  Header header{kMagic, offset / size, static_cast<std::uint32_t>(size), kVersion, 0};
  std::memcpy(expected.data() + kHeaderAt, &header, sizeof header);
  // The sectors have passed, so the bytes read plus a rebuilt header give the checksum the block
  // should carry. The header has to be in the copy before it is hashed.
  header.checksum = BlockChecksum(expected.data(), size);
  std::memcpy(expected.data() + kHeaderAt, &header, sizeof header);
  std::int64_t differing = 0;
  std::int64_t first = -1;
  for (std::size_t i = kHeaderAt; i < kHeaderAt + sizeof header; i += 8) {
    if (const std::uint64_t x = Load(block + i) ^ Load(expected.data() + i)) {
      differing += std::popcount(x);
      if (first < 0) first = static_cast<std::int64_t>(i) + std::countr_zero(x) / 8;
    }
  }
  if (differing == 0) return;
  const auto at = static_cast<std::int64_t>(offset);
  // CheckSector has already counted this sector as good; taking it back keeps good plus bad equal
  // to the bytes checked.
  tally.good -= kSectorSize;
  if (differing <= kMostFlippedBits) {
    tally.flipped += kSectorSize;
    tally.flipped_bits += differing;
    tally.MarkBad(at + first, at + static_cast<std::int64_t>(kSectorSize));
  } else {
    tally.garbage += kSectorSize;
    tally.MarkBad(at, at + static_cast<std::int64_t>(kSectorSize));
  }
}

}  // namespace

// Keeps one span from the earliest start to the latest end, so good bytes between two faults lie
// inside it too.
void VerifyTally::MarkBad(std::int64_t at, std::int64_t end) {
  if (first_bad < 0 || at < first_bad) first_bad = at;
  last_bad_end = std::max(last_bad_end, end);
}

void VerifyTally::Add(const VerifyTally& other) {
  good += other.good;
  moved += other.moved;
  zeros += other.zeros;
  erased += other.erased;
  flipped += other.flipped;
  flipped_bits += other.flipped_bits;
  stale += other.stale;
  garbage += other.garbage;
  unreadable += other.unreadable;
  // A tally without faults holds -1 here, which MarkBad would otherwise take for the earliest
  // offset.
  if (other.first_bad >= 0) MarkBad(other.first_bad, other.last_bad_end);
  if (other.wrap_period > 0 && (wrap_period < 0 || other.wrap_period < wrap_period)) {
    wrap_period = other.wrap_period;
  }
}

// Hashes eight zero bytes in place of the checksum field, so the result is the same whatever the
// field holds, both before it is filled in and when it is read back.
std::uint64_t BlockChecksum(const unsigned char* block, std::size_t size) {
  XXH3_state_t state;
  XXH3_64bits_reset(&state);
  XXH3_64bits_update(&state, block, kChecksumAt);
  const std::uint64_t zero = 0;
  XXH3_64bits_update(&state, &zero, sizeof zero);
  XXH3_64bits_update(&state, block + kChecksumAt + 8, size - kChecksumAt - 8);
  return XXH3_64bits_digest(&state);
}

void MakeBlock(unsigned char* block, std::size_t size, std::uint64_t run_id, std::uint64_t offset,
               std::uint64_t sequence) {
  for (std::size_t at = 0; at < size; at += kSectorSize)
    MakeSector(block + at, run_id, offset + at);
  Header header{kMagic, sequence, static_cast<std::uint32_t>(size), kVersion, 0};
  std::memcpy(block + kHeaderAt, &header, sizeof header);
  header.checksum = BlockChecksum(block, size);
  std::memcpy(block + kHeaderAt, &header, sizeof header);
}

void CheckBlock(const unsigned char* block, std::size_t size, std::uint64_t run_id,
                std::uint64_t offset, VerifyTally& tally) {
  Header header;
  std::memcpy(&header, block + kHeaderAt, sizeof header);
  // The tag is compared besides the checksum because a whole block returned from another offset
  // still has a valid checksum. The cheap comparisons come first and spare the hash when one
  // fails.
  if (header.magic == kMagic && Load(block) == offset && Load(block + 8) == run_id &&
      header.block_size == size && header.checksum == BlockChecksum(block, size)) {
    tally.good += static_cast<std::int64_t>(size);
    return;
  }
  const std::int64_t bad_before = tally.Bad();
  for (std::size_t at = 0; at < size; at += kSectorSize) {
    CheckSector(block + at, at == 0, run_id, offset + at, tally);
  }
  // Header damage goes unseen by CheckSector, so an unchanged bad count after a failed fast check
  // points there.
  if (tally.Bad() == bad_before) CheckHeader(block, size, offset, tally);
}

}  // namespace korvex
