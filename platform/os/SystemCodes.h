// The system's own codes for the failures that the program tells apart, and the calling thread's
// code of the last failed system call: errno on POSIX, GetLastError() on Windows. Each system's
// values are in SystemCodesPosix.cpp and SystemCodesWin32.cpp.
#pragma once

namespace korvex {

extern const int kNotFound;
extern const int kPathNotFound;
extern const int kFileExists;
extern const int kFolderExists;      // what making a folder gives for a name that is taken
extern const int kIsFolder;          // what opening a folder as a file gives
extern const int kNotFolder;
extern const int kSharingViolation;  // another opener's sharing (POSIX: its lock) refuses it
extern const int kDiskFull;
extern const int kInvalidArgument;
extern const int kInterrupted;       // a signal interrupted the call (never so on Windows)
extern const int kIsLink;            // what a no_follow open of a symbolic link gives
extern const int kNameTaken;         // what reserving a name that another process holds gives
extern const int kNameTooLong;

int LastSystemError();
void SetLastSystemError(int code);

}  // namespace korvex
