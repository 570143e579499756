#include "platform/formats/MirroredFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "platform/errors/Exceptions.h"
#include "platform/files/FileCalls.h"
#include "platform/os/Env.h"
#include "platform/os/SystemCodes.h"

namespace korvex {

void MirroredFile::Update(std::string_view text, std::size_t unchanged) {
  const std::optional<Written> last = std::exchange(written_, std::nullopt);
  const OpenedFile file = OpenOwnFile(
      name_, {FileAccess::Write, FileSharing::Nobody, FileCreation::ExistingOrNew});
  if (!file.fd) throw EFCreateError(CreateFailure(name_, file.failure));
  WriteChange(file.fd.get(), text, unchanged, last);
}

void MirroredFile::WriteChange(int fd, std::string_view text, std::size_t unchanged,
                               const std::optional<Written>& last) {
  Env& env = Env::Current();
  FileInfo info;
  if (env.Describe(fd, info) != 0) RaiseWriteError(LastSystemError());
  const bool as_left = last && info.id == last->id && info.size == last->size;
  const std::size_t from =
      as_left ? std::min({unchanged, static_cast<std::size_t>(last->size), text.size()}) : 0;
  if (env.Seek(fd, static_cast<std::int64_t>(from), SEEK_SET) < 0) {
    RaiseWriteError(LastSystemError());
  }

  const std::size_t count = text.size() - from;
  const Transferred written = WriteOnce(fd, text.data() + from, count);
  const std::int64_t moved = written.bytes;
  if (moved != static_cast<std::int64_t>(count)) {
    const int error_number = written.error;
    // What was there beyond goes, so the file holds the text up to where the writing stopped.
    env.Truncate(fd, static_cast<std::int64_t>(from) + std::max<std::int64_t>(moved, 0));
    RaiseWriteError(error_number);
  }
  // Only a file longer than the text is cut, never to 0 unless the text is empty: on ext4 a
  // truncation to 0 has the file written back to the drive at its close.
  if (info.size > static_cast<std::int64_t>(text.size()) &&
      env.Truncate(fd, static_cast<std::int64_t>(text.size())) != 0) {
    RaiseWriteError(LastSystemError());
  }
  written_ = Written{info.id, static_cast<std::int64_t>(text.size())};
}

}  // namespace korvex
