/*
 * Reads a row from left to right: small helpers test the front of a working copy and cut off what
 * they recognise, so what remains is the part not yet read. ParseProfileRow settles the shape
 * first, then the ranges, then the transfers, and last the memory the row would need, which
 * depends on the others. On failure it returns nothing with a message in `error`, while
 * ParseReadPercent gives no message and leaves that to its caller.
 */
#include "cli/options/ProfileRow.h"

#include <cstdint>

namespace korvex {
namespace {

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kLargestBlock = 64 * kKiB * kKiB;
constexpr std::uint64_t kLargestBuffers = kKiB * kKiB * kKiB;  // of a row's threads together

// A whole number of up to 9 digits at the start of `text` (moved past), or nothing.
std::optional<std::uint64_t> TakeNumber(std::string& text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  // Nine digits keep std::stoull from throwing and leave room for the unit: 999999999 in M is
  // about 1.05e15 bytes, well inside 64 bits. On failure `text` stays as it was.
  if (digits == 0 || digits > 9) return std::nullopt;
  const std::uint64_t number = std::stoull(text.substr(0, digits));
  text.erase(0, digits);
  return number;
}

// Whether `text` starts with `prefix`, which is then taken off.
bool Take(std::string& text, const std::string& prefix) {
  if (text.rfind(prefix, 0) != 0) return false;
  text.erase(0, prefix.size());
  return true;
}

}  // namespace

std::optional<unsigned> ParseReadPercent(const std::string& text) {
  std::string rest = text;
  const auto percent = TakeNumber(rest);
  // The length test turns away padded digits such as 0070, which would otherwise read as 70.
  if (!percent || !rest.empty() || *percent > 100 || text.size() > 3) return std::nullopt;
  return static_cast<unsigned>(*percent);
}

std::optional<ProfileTest> ParseProfileRow(const std::string& text, unsigned mix_percent,
                                           std::string& error) {
  const std::string start = "--row " + text + ": ";
  std::string rest = text;
  ProfileTest test{0, 0, 0, false};
  const bool random = Take(rest, "RND");
  test.random = random;
  const bool shaped = random || Take(rest, "SEQ");
  const auto size = shaped ? TakeNumber(rest) : std::nullopt;
  // A part that doesn't match leaves an empty optional or a unit of 0, so the one check below
  // answers for the whole shape.
  const std::uint64_t unit = Take(rest, "K") ? kKiB : Take(rest, "M") ? kKiB * kKiB : 0;
  std::optional<std::uint64_t> depth;
  std::optional<std::uint64_t> threads;
  if (Take(rest, ":Q")) depth = TakeNumber(rest);
  if (depth && Take(rest, "T")) threads = TakeNumber(rest);
  if (!size || unit == 0 || !depth || !threads || (!rest.empty() && rest.front() != ':')) {
    error =
        "--row takes RND or SEQ, a block size in K or M, Q and T, as RND4K:Q32T1 or "
        "SEQ1M:Q8T1:write, not " +
        text;
    return std::nullopt;
  }
  const std::uint64_t block = *size * unit;
  // Zero is a multiple of 4K too, hence its own test. RND6K is 6144 bytes, 2048 over a multiple,
  // and is refused.
  if (block == 0 || block % (4 * kKiB) != 0 || block > kLargestBlock) {
    error = start + "the block size is a multiple of 4K up to 64M";
    return std::nullopt;
  }
  if (*depth == 0 || *threads == 0) {
    error = start + "Q and T are at least 1";
    return std::nullopt;
  }
  if (*depth > kDeepestQueue) {
    error = start + "Q" + std::to_string(*depth) + " is deeper than io_uring allows (" +
            std::to_string(kDeepestQueue) + " entries a ring)";
    return std::nullopt;
  }
  if (*threads > kMostThreads) {
    error = start + "T" + std::to_string(*threads) + " is more than " +
            std::to_string(kMostThreads) + " threads";
    return std::nullopt;
  }
  test.block_size = static_cast<std::uint32_t>(block);
  test.queue_depth = static_cast<unsigned>(*depth);
  test.threads = static_cast<unsigned>(*threads);
  if (Take(rest, ":")) {
    if (rest == "read") {
      test.transfers = Transfers::Read;
    } else if (rest == "write") {
      test.transfers = Transfers::Write;
    } else if (Take(rest, "mix")) {
      const auto percent = rest.empty() ? std::optional<unsigned>(mix_percent)
                                        : ParseReadPercent(rest);
      if (!percent) {
        error = start + "mix takes a percentage of reads from 0 to 100, not " + rest;
        return std::nullopt;
      }
      test.transfers = Transfers::Mixed;
      test.read_percent = *percent;
    } else {
      error = start + "the transfers are read, write or mix, not " + rest;
      return std::nullopt;
    }
  }
  const std::uint64_t blocks = test.transfers == Transfers::Mixed ? 2 : 1;
  // The range checks above bound this product by 2 x 64M x 32768 x 1024 = 2^52, so it can't
  // overflow. SEQ1M:Q32T32 comes to exactly 1G and passes; with :mix it counts double and is
  // refused.
  if (blocks * block * test.queue_depth * test.threads > kLargestBuffers) {
    error = start + "its buffers (T x Q x block size) would take more than 1G";
    return std::nullopt;
  }
  return test;
}

}  // namespace korvex
