/*
 * Gives the program's failure codes their errno values, so LastSystemError's result compares with
 * them directly.
 */
#include <cerrno>

#include "platform/os/SystemCodes.h"

namespace korvex {

const int kNotFound = ENOENT;
// The same value as kNotFound: ENOENT doesn't tell a missing file from a missing folder on its
// path.
const int kPathNotFound = ENOENT;
const int kFileExists = EEXIST;
const int kFolderExists = EEXIST;
const int kIsFolder = EISDIR;
const int kNotFolder = ENOTDIR;
const int kSharingViolation = EWOULDBLOCK;
const int kDiskFull = ENOSPC;
const int kInvalidArgument = EINVAL;
const int kInterrupted = EINTR;
const int kIsLink = ELOOP;  // what an O_NOFOLLOW open of a symbolic link gives
const int kNameTaken = EADDRINUSE;
const int kNameTooLong = ENAMETOOLONG;

// errno is the thread's own, and later calls may overwrite it, so read it right after the failure.
int LastSystemError() { return errno; }
void SetLastSystemError(int code) { errno = code; }

}  // namespace korvex
