// The system's own codes for the failures that the program tells apart, and the calling thread's
// code of the last failed system call: errno on POSIX, GetLastError() on Windows.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

namespace korvex {

#ifdef _WIN32
constexpr int kNotFound = ERROR_FILE_NOT_FOUND;
constexpr int kPathNotFound = ERROR_PATH_NOT_FOUND;
constexpr int kFileExists = ERROR_FILE_EXISTS;
constexpr int kFolderExists = ERROR_ALREADY_EXISTS;  // what CreateDirectoryW gives
constexpr int kIsFolder = ERROR_ACCESS_DENIED;  // what CreateFileW gives for a folder
constexpr int kNotFolder = ERROR_DIRECTORY;
constexpr int kSharingViolation = ERROR_SHARING_VIOLATION;
constexpr int kDiskFull = ERROR_DISK_FULL;
constexpr int kInvalidArgument = ERROR_INVALID_PARAMETER;
constexpr int kInterrupted = -1;  // Windows calls are not interrupted by signals
constexpr int kIsLink = ERROR_CANT_ACCESS_FILE;  // what Win32Env gives a no_follow open of a link
constexpr int kNameTaken = ERROR_ALREADY_EXISTS;   // what CreateMutexW gives for a held name
constexpr int kNameTooLong = ERROR_FILENAME_EXCED_RANGE;

inline int LastSystemError() { return static_cast<int>(GetLastError()); }
inline void SetLastSystemError(int code) { SetLastError(static_cast<DWORD>(code)); }
#else
constexpr int kNotFound = ENOENT;
constexpr int kPathNotFound = ENOENT;
constexpr int kFileExists = EEXIST;
constexpr int kFolderExists = EEXIST;
constexpr int kIsFolder = EISDIR;
constexpr int kNotFolder = ENOTDIR;
constexpr int kSharingViolation = EWOULDBLOCK;
constexpr int kDiskFull = ENOSPC;
constexpr int kInvalidArgument = EINVAL;
constexpr int kInterrupted = EINTR;
constexpr int kIsLink = ELOOP;  // what an O_NOFOLLOW open of a symbolic link gives
constexpr int kNameTaken = EADDRINUSE;
constexpr int kNameTooLong = ENAMETOOLONG;

inline int LastSystemError() { return errno; }
inline void SetLastSystemError(int code) { errno = code; }
#endif

}  // namespace korvex
