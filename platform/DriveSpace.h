// The file system that holds a folder: the space left on it and whether it keeps its files in
// memory rather than on a drive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korvex {

struct DriveSpace {
  std::int64_t free_bytes;  // what an ordinary user may still write (the root reserve left out)
  bool in_memory;           // tmpfs or ramfs: reads and writes never reach a drive
};

// The space of the file system that holds `folder` (statfs), or nothing with errno set when the
// system can't tell, e.g. because the folder doesn't exist.
std::optional<DriveSpace> SpaceOfDrive(const std::string& folder);

}  // namespace korvex
