// What a read-back's tally says of the drive: all good, a wrap (the drive keeps only the wrap
// period's bytes and hands older ones back at later offsets), a bad tail (everything from one
// offset on lost: zeros, garbage, stale or unreadable), scattered faults, or a drive that
// refused writes early while it still claimed room.
#pragma once

#include <cstdint>
#include <string>

#include "engine/sustained/BlockFormat.h"

namespace korvex {

enum class VerdictKind { Good, Wrap, BadTail, Scattered, FullEarly };

struct CapacityVerdict {
  VerdictKind kind = VerdictKind::Good;
  std::int64_t verified = 0;   // bytes read back and checked
  std::int64_t apparent = -1;  // what the file system or device claims; -1 unknown
  std::int64_t real = -1;      // what the drive keeps; -1 when nothing says less
};

// `written`: the bytes written; `refused_at` the offset at which the drive refused writes while
// claiming room (-1 when it did not).
CapacityVerdict JudgeCapacity(const VerifyTally& tally, std::int64_t written, std::int64_t apparent,
                              std::int64_t refused_at);

// "good", "wrap", "bad tail", "scattered", "full early".
const char* VerdictName(VerdictKind kind);

}  // namespace korvex
