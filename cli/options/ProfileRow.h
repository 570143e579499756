// A row of the user's own, as --row takes it: "RND16K:Q4T2", "SEQ1M:Q8T1:write",
// "RND4K:Q32T1:mix70" (random or sequential blocks of a size in K or M, the depth and threads,
// and what it transfers: read then write when left out, read, write, or mix with its share of
// reads).
#pragma once

#include <optional>
#include <string>

#include "engine/profile/ProfileTests.h"

namespace korvex {

// The deepest queue a row takes: the most entries io_uring gives a ring (IORING_MAX_ENTRIES).
constexpr unsigned kDeepestQueue = 32768;
constexpr unsigned kMostThreads = 1024;

// The row, or nothing with `error` set ("--row ...: ..."). A bare "mix" takes `mix_percent`.
std::optional<ProfileTest> ParseProfileRow(const std::string& text, unsigned mix_percent,
                                           std::string& error);

// A share of reads from 0 to 100, in digits.
std::optional<unsigned> ParseReadPercent(const std::string& text);

}  // namespace korvex
