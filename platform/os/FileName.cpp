/*
 * Finds a name's folder by scanning back from its end for a separator.
 */
#include "platform/os/FileName.h"

namespace korvex {

std::size_t LastSeparator(const std::string& name) {
  for (std::size_t at = name.size(); at > 0; --at) {
    if (IsPathSeparator(name[at - 1])) return at - 1;
  }
  return std::string::npos;
}

std::string FolderOf(const std::string& name) {
  const std::size_t separator = LastSeparator(name);
  if (separator == std::string::npos) return ".";
  // "/a" keeps one character, "/", instead of none; "a/b" gives "a".
  return name.substr(0, separator == 0 ? 1 : separator);
}

}  // namespace korvex
