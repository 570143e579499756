// Whether a name can be given to the system whole, and what parts a name's folders.
#pragma once

#include <string>

namespace korvex {

// False for a name that holds a NUL: the system would see it end there and name another file.
// Such a name is refused before any system call.
inline bool NameFits(const std::string& name) { return name.find('\0') == std::string::npos; }

// The system's own separator: "\" on Windows, "/" on POSIX.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// "/", and on Windows "\" too, parts a name.
inline bool IsPathSeparator(char c) { return c == '/' || c == kPathSeparator; }

}  // namespace korvex
