// Texts for failed system calls: the system's description of its own code (errno on POSIX, a
// Windows error code) as the error messages quote it, and a file name made absolute as the
// messages show it.
#pragma once

#include <string>

namespace korvex {

// The system's English text for the code with trailing blanks, control characters and full stops
// removed.
std::string SystemMessage(int error_number);

// The name resolved against the current folder ("a" in /home/u gives /home/u/a); an absolute
// name stays as it is. Nothing on disk is looked at.
std::string AbsolutePath(const std::string& name);

}  // namespace korvex
