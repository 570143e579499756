#include "platform/MirroredFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/Env.h"
#include "platform/Exceptions.h"
#include "platform/FileCalls.h"

namespace korvex {

void MirroredFile::Update(std::string_view text, std::size_t unchanged) {
  const std::optional<Written> last = std::exchange(written_, std::nullopt);
  ScopedFd fd = OpenLocked(name_, O_WRONLY | O_CREAT, LOCK_EX, false);
  if (!fd) throw EFCreateError(OpenFailure("Cannot create", name_));
  if (!WriteChange(fd.get(), text, unchanged, last)) throw EWriteError("Stream write error");
}

bool MirroredFile::WriteChange(int fd, std::string_view text, std::size_t unchanged,
                               const std::optional<Written>& last) {
  Env& env = Env::Current();
  struct stat info;
  if (env.Fstat(fd, &info) != 0) return false;
  const bool as_left = last && info.st_dev == last->device && info.st_ino == last->inode &&
                       info.st_size == last->size;
  const std::size_t from =
      as_left ? std::min({unchanged, static_cast<std::size_t>(last->size), text.size()}) : 0;
  if (env.Seek(fd, static_cast<off_t>(from), SEEK_SET) < 0) return false;

  // A write moves at most 2^31 - 1 bytes at a time, as a stream's does; a longer text goes in
  // pieces, each of which must go whole.
  constexpr std::size_t kMaxPiece = std::numeric_limits<std::int32_t>::max();
  for (std::size_t done = from; done < text.size();) {
    const std::size_t piece = std::min(kMaxPiece, text.size() - done);
    const ssize_t moved = WriteOnce(fd, text.data() + done, piece);
    if (moved != static_cast<ssize_t>(piece)) {
      // What was there beyond goes, so the file holds the text up to where the write stopped.
      const std::size_t end = done + static_cast<std::size_t>(std::max<ssize_t>(moved, 0));
      env.Truncate(fd, static_cast<off_t>(end));
      return false;
    }
    done += piece;
  }
  // Only a file longer than the text is cut, never to 0 unless the text is empty: on ext4 a
  // truncation to 0 has the file written back to the drive at its close.
  if (info.st_size > static_cast<off_t>(text.size()) &&
      env.Truncate(fd, static_cast<off_t>(text.size())) != 0) {
    return false;
  }
  written_ = Written{info.st_dev, info.st_ino, static_cast<off_t>(text.size())};
  return true;
}

}  // namespace korvex
