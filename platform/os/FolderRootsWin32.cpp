// On Windows each drive letter has a root of its own: "C:\", "D:\" and so on.
#include <windows.h>

#include "platform/os/FolderRoots.h"

namespace korvex {

std::vector<std::string> FolderRoots() {
  std::vector<std::string> roots;
  const DWORD drives = GetLogicalDrives();
  for (int letter = 0; letter < 26; ++letter) {
    if (drives & (DWORD{1} << letter)) roots.push_back({static_cast<char>('A' + letter), ':', '\\'});
  }
  return roots;
}

}  // namespace korvex
