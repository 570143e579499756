#include "platform/MirroredFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/Env.h"
#include "platform/Exceptions.h"
#include "platform/FileCalls.h"

namespace korvex {

void MirroredFile::Update(std::string_view text, std::size_t unchanged) {
  const std::optional<Written> last = std::exchange(written_, std::nullopt);
  const OpenedFile file = OpenOwnFile(name_, O_WRONLY | O_CREAT, LOCK_EX);
  if (!file.fd) throw EFCreateError(CreateFailure(name_, file.failure));
  WriteChange(file.fd.get(), text, unchanged, last);
}

void MirroredFile::WriteChange(int fd, std::string_view text, std::size_t unchanged,
                               const std::optional<Written>& last) {
  Env& env = Env::Current();
  struct stat info;
  if (env.Fstat(fd, &info) != 0) RaiseWriteError(errno);
  const bool as_left = last && info.st_dev == last->device && info.st_ino == last->inode &&
                       info.st_size == last->size;
  const std::size_t from =
      as_left ? std::min({unchanged, static_cast<std::size_t>(last->size), text.size()}) : 0;
  if (env.Seek(fd, static_cast<off_t>(from), SEEK_SET) < 0) RaiseWriteError(errno);

  const std::size_t count = text.size() - from;
  const ssize_t moved = WriteOnce(fd, text.data() + from, count);
  if (moved != static_cast<ssize_t>(count)) {
    const int error_number = errno;
    // What was there beyond goes, so the file holds the text up to where the writing stopped.
    env.Truncate(fd, static_cast<off_t>(from) + std::max<ssize_t>(moved, 0));
    RaiseWriteError(error_number);
  }
  // Only a file longer than the text is cut, never to 0 unless the text is empty: on ext4 a
  // truncation to 0 has the file written back to the drive at its close.
  if (info.st_size > static_cast<off_t>(text.size()) &&
      env.Truncate(fd, static_cast<off_t>(text.size())) != 0) {
    RaiseWriteError(errno);
  }
  written_ = Written{info.st_dev, info.st_ino, static_cast<off_t>(text.size())};
}

}  // namespace korvex
