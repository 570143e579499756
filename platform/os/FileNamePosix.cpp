/*
 * Supplies the POSIX separator; a backslash is an ordinary character here.
 */
#include "platform/os/FileName.h"

namespace korvex {

const char kPathSeparator = '/';

bool IsPathSeparator(char c) { return c == '/'; }

}  // namespace korvex
