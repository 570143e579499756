// Sizes as the user types them, on the command line and in the windows: decimal digits with an
// optional K, M, G or T (either case, 1024-based), such as 512, 4K, 64M or 1G. Each option checks
// the range it allows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korvex {

// The number of bytes the text gives, or nothing when it is no such size (an empty text, no
// digits, another suffix, anything after the suffix) or is larger than 2^62.
std::optional<std::int64_t> ParseSizeText(const std::string& text);

// True when the text ends in one of the suffixes.
bool HasSizeSuffix(const std::string& text);

}  // namespace korvex
