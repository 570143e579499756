#include "platform/MirroredFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

#include "platform/Env.h"
#include "platform/Exceptions.h"
#include "platform/FileCalls.h"
#include "platform/SystemError.h"

namespace korvex {
namespace {

// The error of bytes that could not all be written; `error_number` is the failed call's errno,
// 0 when none failed (a write fell short twice).
[[noreturn]] void WriteFailed(int error_number) {
  throw EWriteError("Stream write error", error_number != 0 ? SystemMessage(error_number) : "");
}

// One write of the bytes, and one more for the rest when it moves some but not all of them. The
// bytes moved; `error_number` is the errno of a write that failed, else 0.
std::size_t WriteWithRest(int fd, const char* bytes, std::size_t count, int& error_number) {
  error_number = 0;
  std::size_t done = 0;
  for (int attempt = 0; attempt < 2 && done < count; ++attempt) {
    const ssize_t moved = WriteOnce(fd, bytes + done, count - done);
    if (moved < 0) error_number = errno;
    if (moved <= 0) break;
    done += static_cast<std::size_t>(moved);
  }
  return done;
}

}  // namespace

void MirroredFile::Update(std::string_view text, std::size_t unchanged) {
  const std::optional<Written> last = std::exchange(written_, std::nullopt);
  ScopedFd fd = OpenLocked(name_, O_WRONLY | O_CREAT, LOCK_EX, false);
  if (!fd) throw EFCreateError(OpenFailure("Cannot create", name_));
  WriteChange(fd.get(), text, unchanged, last);
}

void MirroredFile::WriteChange(int fd, std::string_view text, std::size_t unchanged,
                               const std::optional<Written>& last) {
  Env& env = Env::Current();
  struct stat info;
  if (env.Fstat(fd, &info) != 0) WriteFailed(errno);
  const bool as_left = last && info.st_dev == last->device && info.st_ino == last->inode &&
                       info.st_size == last->size;
  const std::size_t from =
      as_left ? std::min({unchanged, static_cast<std::size_t>(last->size), text.size()}) : 0;
  if (env.Seek(fd, static_cast<off_t>(from), SEEK_SET) < 0) WriteFailed(errno);

  // A write moves at most 2^31 - 1 bytes at a time, as a stream's does; a longer text goes in
  // pieces, each of which must go whole.
  constexpr std::size_t kMaxPiece = std::numeric_limits<std::int32_t>::max();
  for (std::size_t done = from; done < text.size();) {
    const std::size_t piece = std::min(kMaxPiece, text.size() - done);
    int error_number;
    const std::size_t moved = WriteWithRest(fd, text.data() + done, piece, error_number);
    if (moved != piece) {
      // What was there beyond goes, so the file holds the text up to where the writing stopped.
      env.Truncate(fd, static_cast<off_t>(done + moved));
      WriteFailed(error_number);
    }
    done += piece;
  }
  // Only a file longer than the text is cut, never to 0 unless the text is empty: on ext4 a
  // truncation to 0 has the file written back to the drive at its close.
  if (info.st_size > static_cast<off_t>(text.size()) &&
      env.Truncate(fd, static_cast<off_t>(text.size())) != 0) {
    WriteFailed(errno);
  }
  written_ = Written{info.st_dev, info.st_ino, static_cast<off_t>(text.size())};
}

}  // namespace korvex
