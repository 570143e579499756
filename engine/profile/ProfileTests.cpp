/*
 * Holds the built-in tests as constants, groups them into four named profiles, and builds the
 * label a test is shown under. FindProfile searches the same table that Profiles returns, so a
 * profile added there can be found by name with no further change.
 */
#include "engine/profile/ProfileTests.h"
#include "platform/values/Units.h"

namespace korvex {
namespace {

constexpr std::uint32_t kKiB = 1024;
constexpr auto kMiB = static_cast<std::uint32_t>(kMebibyte);

// The values are block size, queue depth, threads and random; the members left out keep their
// defaults, so each of these tests reads and then writes.
constexpr ProfileTest kSeq1MQ8T1{kMiB, 8, 1, false};
constexpr ProfileTest kSeq1MQ1T1{kMiB, 1, 1, false};
constexpr ProfileTest kSeq128KQ32T1{128 * kKiB, 32, 1, false};
constexpr ProfileTest kRnd4KQ32T1{4 * kKiB, 32, 1, true};
constexpr ProfileTest kRnd4KQ32T16{4 * kKiB, 32, 16, true};
constexpr ProfileTest kRnd4KQ1T1{4 * kKiB, 1, 1, true};
// The NVMe set: deep queues on several threads, so that a drive with many hardware queues
// is kept full.
constexpr ProfileTest kSeq1MQ16T4{kMiB, 16, 4, false};
constexpr ProfileTest kSeq128KQ64T4{128 * kKiB, 64, 4, false};
constexpr ProfileTest kRnd4KQ64T16{4 * kKiB, 64, 16, true};

}  // namespace

// Whole multiples of 1 MiB are given in M and other sizes in K by integer division: 131072 isn't a
// multiple of 1048576, so it gives 131072 / 1024 = "128K".
std::string TestName(const ProfileTest& test) {
  const std::string size = test.block_size % kMiB == 0
                               ? std::to_string(test.block_size / kMiB) + "M"
                               : std::to_string(test.block_size / kKiB) + "K";
  std::string name = std::string(test.random ? "RND" : "SEQ") + size + " Q" +
                     std::to_string(test.queue_depth) + "T" + std::to_string(test.threads);
  if (test.transfers == Transfers::Mixed) name += " mix" + std::to_string(test.read_percent);
  return name;
}

const std::vector<Profile>& Profiles() {
  // Built once, on the first call, and kept until the program ends, so references and
  // FindProfile's pointers into it stay valid.
  static const std::vector<Profile> profiles = {
      {"default", {kSeq1MQ8T1, kSeq1MQ1T1, kRnd4KQ32T1, kRnd4KQ1T1}},
      {"peak", {kSeq1MQ8T1, kSeq128KQ32T1, kRnd4KQ32T16, kRnd4KQ1T1}},
      {"real", {kSeq1MQ1T1, kRnd4KQ1T1}},
      {"nvme", {kSeq1MQ16T4, kSeq128KQ64T4, kRnd4KQ64T16, kRnd4KQ1T1}},
  };
  return profiles;
}

const Profile* FindProfile(const std::string& name) {
  for (const Profile& profile : Profiles()) {
    if (name == profile.name) return &profile;
  }
  return nullptr;
}

}  // namespace korvex
