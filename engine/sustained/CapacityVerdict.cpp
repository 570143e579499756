/*
 * Turns a finished tally into one verdict, taking the most telling evidence first: a wrap period,
 * then bad bytes, then an early refusal. With none of these the verdict stays Good and the real
 * size unknown.
 */
#include "engine/sustained/CapacityVerdict.h"

namespace korvex {

CapacityVerdict JudgeCapacity(const VerifyTally& tally, std::int64_t written, std::int64_t apparent,
                              std::int64_t refused_at) {
  CapacityVerdict verdict;
  verdict.verified = tally.good + tally.Bad();
  verdict.apparent = apparent;
  if (tally.wrap_period > 0) {
    verdict.kind = VerdictKind::Wrap;
    verdict.real = tally.wrap_period;
    return verdict;
  }
  if (tally.Bad() > 0) {
    // Rounded down to a sector because flipped bits give a byte-exact start. With 40960 bytes
    // written and all from 20480 on bad, 20480 == 40960 - 20480 makes a tail; one good sector
    // among them makes it Scattered.
    const std::int64_t tail_from = tally.first_bad / static_cast<std::int64_t>(kSectorSize) *
                                   kSectorSize;
    const bool tail = tally.last_bad_end == written && tally.Bad() == written - tail_from;
    verdict.kind = tail ? VerdictKind::BadTail : VerdictKind::Scattered;
    if (tail) verdict.real = tail_from;
    return verdict;
  }
  if (refused_at >= 0) {
    verdict.kind = VerdictKind::FullEarly;
    verdict.real = refused_at;
  }
  return verdict;
}

const char* VerdictName(VerdictKind kind) {
  switch (kind) {
    case VerdictKind::Good: return "good";
    case VerdictKind::Wrap: return "wrap";
    case VerdictKind::BadTail: return "bad tail";
    case VerdictKind::Scattered: return "scattered";
    case VerdictKind::FullEarly: return "full early";
  }
  return "good";
}

}  // namespace korvex
