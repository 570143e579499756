// The failures tests inject or provoke, as each system codes and words them: on POSIX errno's
// codes with glibc's exact texts, on Windows the system's codes with its own texts (wine words
// them its own way, so a Windows test compares with what the system says).
#pragma once

#include <string>

#include "platform/os/SystemCodes.h"
#include "platform/os/SystemError.h"

namespace korvex::test {

#ifdef _WIN32
constexpr int kIoError = ERROR_IO_DEVICE;
constexpr int kBadHandle = ERROR_INVALID_HANDLE;
constexpr int kAccessDenied = ERROR_ACCESS_DENIED;
constexpr int kTooManyOpen = ERROR_TOO_MANY_OPEN_FILES;
constexpr int kFileTooLarge = ERROR_FILE_TOO_LARGE;
// The block-file code of a failure with kIoError.
constexpr int kIoErrorCode = kIoError;

// The system's text for the code; `posix` is what glibc says for its own.
inline std::string TextOf(int code, const char* /*posix*/) { return SystemMessage(code); }
#else
constexpr int kIoError = EIO;
constexpr int kBadHandle = EBADF;
constexpr int kAccessDenied = EACCES;
constexpr int kTooManyOpen = EMFILE;
constexpr int kFileTooLarge = EFBIG;
constexpr int kIoErrorCode = 10000 + EIO;

inline std::string TextOf(int /*code*/, const char* posix) { return posix; }
#endif

// A file another opener holds, as its open is refused (the system's text for a sharing violation,
// which a lock on POSIX reads as too) and as the safe create refuses it.
inline constexpr const char* kSharingViolationText =
    "The process cannot access the file because it is being used by another process";
inline constexpr const char* kInUseRefusal = "It is a file in use by another process";

}  // namespace korvex::test
