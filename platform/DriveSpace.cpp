#include "platform/DriveSpace.h"

#include <linux/magic.h>
#include <sys/vfs.h>

namespace korvex {

// A question about the file system rather than a file: asked of the system directly, not through
// the Env.
std::optional<DriveSpace> SpaceOfDrive(const std::string& folder) {
  struct statfs info;
  if (statfs(folder.c_str(), &info) != 0) return std::nullopt;
  const bool in_memory = info.f_type == TMPFS_MAGIC || info.f_type == RAMFS_MAGIC;
  return DriveSpace{static_cast<std::int64_t>(info.f_bavail) * info.f_bsize, in_memory};
}

}  // namespace korvex
