// The failures tests inject or provoke, as each system codes and words them: on POSIX errno's
// codes with glibc's exact texts, on Windows the system's codes with its own texts (wine words
// them its own way, so a Windows test compares with what the system says). Each system's values
// are in FailuresPosix.cpp and FailuresWin32.cpp.
#pragma once

#include <string>

#include "platform/os/SystemCodes.h"
#include "platform/os/SystemError.h"

namespace korvex::test {

extern const int kIoError;
extern const int kBadHandle;
extern const int kAccessDenied;
extern const int kTooManyOpen;
extern const int kFileTooLarge;
// The block-file code of a failure with kIoError.
extern const int kIoErrorCode;

// The system's text for the code; `posix` is what glibc says for its own.
std::string TextOf(int code, const char* posix);

// A file another opener holds, as its open is refused (the system's text for a sharing violation,
// which a lock on POSIX reads as too) and as the safe create refuses it.
inline constexpr const char* kSharingViolationText =
    "The process cannot access the file because it is being used by another process";
inline constexpr const char* kInUseRefusal = "It is a file in use by another process";

}  // namespace korvex::test
