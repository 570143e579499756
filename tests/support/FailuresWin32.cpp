/*
 * Supplies Windows error codes for tests and takes the expected wording from the code, ignoring
 * the glibc text.
 */
#include <windows.h>

#include "tests/support/Failures.h"

namespace korvex::test {

const int kIoError = ERROR_IO_DEVICE;
const int kBadHandle = ERROR_INVALID_HANDLE;
const int kAccessDenied = ERROR_ACCESS_DENIED;
const int kTooManyOpen = ERROR_TOO_MANY_OPEN_FILES;
const int kFileTooLarge = ERROR_FILE_TOO_LARGE;
// Equals kIoError here, with no 10000 added.
const int kIoErrorCode = ERROR_IO_DEVICE;  // the block-file codes are Windows codes

std::string TextOf(int code, const char* /*posix*/) { return SystemMessage(code); }

}  // namespace korvex::test
