// Whether a name can be given to the system whole, and what parts a name's folders.
#pragma once

#include <cstddef>
#include <string>

namespace korvex {

// False for a name that holds a NUL: the system would see it end there and name another file.
// Such a name is refused before any system call.
inline bool NameFits(const std::string& name) { return name.find('\0') == std::string::npos; }

// The system's own separator: "\" on Windows, "/" on POSIX.
extern const char kPathSeparator;

// "/", and on Windows "\" too, parts a name.
bool IsPathSeparator(char c);

// Where the name's last separator stands; npos for a name without one.
std::size_t LastSeparator(const std::string& name);

// The folder that a file of this name goes into: the text up to its last separator (the root
// itself for a name right under it, "/"), "." for a name without one.
std::string FolderOf(const std::string& name);

}  // namespace korvex
