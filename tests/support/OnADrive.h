// For tests that need the page cache to let go of a file: true when the folder's file system
// keeps its data on a drive (not tmpfs or ramfs), and the skip for when it doesn't.
#pragma once

#include <string>

#include "platform/os/Storage.h"

namespace korvex::test {

inline bool OnADrive(const std::string& folder) {
  const auto facts = DescribeFileSystem(folder);
  return facts && facts->in_memory.empty();
}

}  // namespace korvex::test

#define SKIP_UNLESS_ON_A_DRIVE(folder)                                                   \
  if (!::korvex::test::OnADrive(folder))                                                 \
  GTEST_SKIP() << "the temporary folder " << (folder)                                    \
               << " keeps its data in memory, so nothing leaves the page cache"
