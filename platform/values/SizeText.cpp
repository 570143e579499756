/*
 * Reads a size as leading digits plus a suffix that becomes a left shift, checking the limit
 * before each step that could overflow.
 */
#include "platform/values/SizeText.h"

namespace korvex {
namespace {

constexpr std::int64_t kLargest = std::int64_t{1} << 62;

// The power of two a suffix stands for; -1 for any other text.
int SuffixShift(const std::string& suffix) {
  if (suffix.empty()) return 0;
  if (suffix == "K" || suffix == "k") return 10;
  if (suffix == "M" || suffix == "m") return 20;
  if (suffix == "G" || suffix == "g") return 30;
  if (suffix == "T" || suffix == "t") return 40;
  return -1;
}

}  // namespace

std::optional<std::int64_t> ParseSizeText(const std::string& text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  // Everything after the digits must be the suffix, so "4KB" and "4 K" are refused.
  const int shift = SuffixShift(text.substr(digits));
  if (digits == 0 || shift < 0) return std::nullopt;
  std::int64_t number = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const int digit = text[i] - '0';
    if (number > (kLargest - digit) / 10) return std::nullopt;  // before the multiply can wrap
    number = number * 10 + digit;
  }
  // The limit is shifted down rather than the number up, which could overflow: with T it is 2^22,
  // so 4194304T passes and 4194305T does not.
  if (number > (kLargest >> shift)) return std::nullopt;
  return number << shift;
}

// Looks at the last character alone, so "xK" is true although ParseSizeText refuses it.
bool HasSizeSuffix(const std::string& text) {
  return !text.empty() && SuffixShift(text.substr(text.size() - 1)) > 0;
}

}  // namespace korvex
