// On POSIX every folder lies under the one root, "/".
#include "platform/os/FolderRoots.h"

namespace korvex {

std::vector<std::string> FolderRoots() { return {"/"}; }

}  // namespace korvex
