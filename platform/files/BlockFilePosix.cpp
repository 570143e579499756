#include <cerrno>

#include "platform/files/BlockFile.h"

namespace korvex {
namespace {

// The code of each errno that has one of its own.
constexpr struct {
  int error_number;
  int code;
} kCodes[] = {
    {ENOENT, 2},
    {ENAMETOOLONG, 3}, {EINVAL, 3}, {ENOTDIR, 3}, {ELOOP, 3},
    {EMFILE, 4}, {ENFILE, 4},
    {EACCES, 5}, {EPERM, 5}, {EROFS, 5}, {EISDIR, 5}, {ETXTBSY, 5},
    {EWOULDBLOCK, 32},  // the share lock is held by a stream
    {ENOSPC, 112}, {EDQUOT, 112},
};

}  // namespace

int IoCodeForError(int code) {
  for (const auto& [known, block_code] : kCodes) {
    if (known == code) return block_code;
  }
  return 10000 + code;
}

}  // namespace korvex
