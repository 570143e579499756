// The size texts of the command line: decimal digits and an optional K, M, G or T (either case)
// for times 2^10, 2^20, 2^30 or 2^40. Each option checks the range it allows.
#pragma once

#include <optional>
#include <string>

namespace korvex {

struct SizeText {
  std::string digits;  // at least one
  int shift;           // 0, 10, 20, 30 or 40
};

// The parts of the text, or nothing when it has no digits or another suffix.
inline std::optional<SizeText> SplitSizeText(const std::string& text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  const std::string suffix = text.substr(digits);
  const int shift = suffix.empty()                    ? 0
                    : suffix == "K" || suffix == "k" ? 10
                    : suffix == "M" || suffix == "m" ? 20
                    : suffix == "G" || suffix == "g" ? 30
                    : suffix == "T" || suffix == "t" ? 40
                                                     : -1;
  if (digits == 0 || shift < 0) return std::nullopt;
  return SizeText{text.substr(0, digits), shift};
}

}  // namespace korvex
