// The two sizes that go by "megabyte": the decimal one that every rate is given in (MB/s) and the
// binary one of sizes typed with K, M or G and of the raw write's size.
#pragma once

#include <cstdint>

namespace korvex {

inline constexpr std::int64_t kMegabyte = 1'000'000;  // MB: rates are bytes / kMegabyte per second
inline constexpr std::int64_t kMebibyte = 1'048'576;  // MiB: 1024 * 1024 bytes

}  // namespace korvex
