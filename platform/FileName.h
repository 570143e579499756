// Whether a name can be given to the system whole, and where its folder part ends.
#pragma once

#include <string>

namespace korvex {

// False for a name that holds a NUL: the system would see it end there and name another file.
// Such a name is refused before any system call.
inline bool NameFits(const std::string& name) { return name.find('\0') == std::string::npos; }

// "/", and on Windows "\\" too, parts a path.
inline bool IsSeparator(char c) {
#ifdef _WIN32
  if (c == '\\') return true;
#endif
  return c == '/';
}

}  // namespace korvex
