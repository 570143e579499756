// A file's identity on its system, the same for every name of it: the device and inode on POSIX,
// the volume serial number and 64-bit file index on Windows.
#pragma once

#include <cstdint>

namespace korvex {

struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileId&) const = default;
};

}  // namespace korvex
