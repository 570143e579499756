// Whether two names denote one file: the same name, a link to it, or another spelling of its path.
#pragma once

#include <string>

namespace korvex {

// True when both names denote one file (the same device and inode). False when they don't, or
// when either can't be looked up; the second name is looked up only when the first one was.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace korvex
