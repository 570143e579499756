// The folders at the top of the file system, which every other lies under.
#pragma once

#include <string>
#include <vector>

namespace korvex {

// In the system's own form and alphabetical order: "/" on POSIX, the root of each drive letter on
// Windows ("C:\").
std::vector<std::string> FolderRoots();

}  // namespace korvex
