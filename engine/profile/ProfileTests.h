// The tests of the drive profiles: block size, queue depth and thread count of each, and the
// named profiles that list them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvex {

struct ProfileTest {
  std::uint32_t block_size;  // bytes per transfer
  unsigned queue_depth;      // transfers in flight per thread
  unsigned threads;
  bool random;  // random block offsets over the whole file; else one after the other
};

// "SEQ1M Q8T1", "RND4K Q32T16": the kind, the block size in K or M, the depth and threads.
std::string TestName(const ProfileTest& test);

struct Profile {
  const char* name;
  std::vector<ProfileTest> tests;
};

// default (the one without a name), peak, real and nvme, in that order.
const std::vector<Profile>& Profiles();
// The profile of that name, or nullptr.
const Profile* FindProfile(const std::string& name);

}  // namespace korvex
