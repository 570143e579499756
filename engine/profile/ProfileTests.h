// The tests of the drive profiles: block size, queue depth and thread count of each, and the
// named profiles that list them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvex {

// What a test transfers: read and then written (each a phase of its own), only one of them, or
// reads and writes interleaved in one phase.
enum class Transfers { ReadThenWrite, Read, Write, Mixed };

struct ProfileTest {
  std::uint32_t block_size;  // bytes per transfer
  unsigned queue_depth;      // transfers in flight per thread
  unsigned threads;
  bool random;  // random block offsets over the whole file; else one after the other
  Transfers transfers = Transfers::ReadThenWrite;
  unsigned read_percent = 70;  // of a mixed test's transfers, the reads
};

// "SEQ1M Q8T1", "RND4K Q32T16": the kind, the block size in K or M, the depth and threads; a
// mixed test adds its share of reads ("RND4K Q32T1 mix70").
std::string TestName(const ProfileTest& test);

struct Profile {
  const char* name;  // "custom" for the user's own rows
  std::vector<ProfileTest> tests;
};

// default (the one without a name), peak, real and nvme, in that order.
const std::vector<Profile>& Profiles();
// The profile of that name, or nullptr.
const Profile* FindProfile(const std::string& name);

}  // namespace korvex
