// On POSIX every folder lies under the one root, "/".
#include "platform/Folders.h"

namespace korvex {

std::vector<std::string> FolderRoots() { return {"/"}; }

}  // namespace korvex
