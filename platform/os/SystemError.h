// Texts for failed system calls: the system's description of its own code (errno on POSIX, a
// Windows error code) as the error messages quote it, a file name made absolute as the messages
// show it, and the form of the messages that name a file.
#pragma once

#include <string>

namespace korvex {

// The system's English text for the code with trailing blanks, control characters and full stops
// removed.
std::string SystemMessage(int error_number);

// The name resolved against the current folder ("a" in /home/u gives /home/u/a); an absolute
// name stays as it is. Nothing on disk is looked at.
std::string AbsolutePath(const std::string& name);

// "<what> file "<absolute name>". <text>", the form of every error that names a file. A NUL in
// the name is shown as "\0". (Built in FileCalls.cpp, for both systems.)
std::string FileErrorText(const char* what, const std::string& name, const std::string& text);

}  // namespace korvex
