/*
 * Supplies errno values for tests and hands the caller's expected wording back unchanged.
 */
#include <cerrno>

#include "tests/support/Failures.h"

namespace korvex::test {

const int kIoError = EIO;
const int kBadHandle = EBADF;
const int kAccessDenied = EACCES;
const int kTooManyOpen = EMFILE;
const int kFileTooLarge = EFBIG;
// EIO is 5 on Linux, giving 10005.
const int kIoErrorCode = 10000 + EIO;

std::string TextOf(int /*code*/, const char* posix) { return posix; }

}  // namespace korvex::test
