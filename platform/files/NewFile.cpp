/*
 * Makes a file that must not exist yet and hands its descriptor to a NewFile, which writes,
 * flushes and closes through it.
 */
#include "platform/files/NewFile.h"

#include <cstdint>

#include "platform/errors/Exceptions.h"
#include "platform/files/FileCalls.h"
#include "platform/os/Env.h"
#include "platform/os/SystemCodes.h"

namespace korvex {

NewFile NewFile::Create(const std::string& name) {
  OpenedFile made = CreateNew(name, FileAccess::Write, FileSharing::Nobody, true);
  if (!made.fd) throw EFCreateError(CreateFailure(name, made.failure));
  return NewFile(std::move(made.fd));
}

bool NewFile::WriteAll(const void* data, std::size_t count) {
  // One write with no retry: if 4096 of 8192 bytes go in, the result is false and those 4096 stay
  // in the file.
  const Transferred written = WriteOnce(fd_.get(), data, count);
  if (written.bytes == static_cast<std::int64_t>(count)) return true;
  // A write that takes nothing and reports nothing: no room.
  SetLastSystemError(written.error != 0 ? written.error : kDiskFull);
  return false;
}

bool NewFile::FlushAndDrop() {
  Env& env = Env::Current();
  if (env.Flush(fd_.get()) != 0) return false;
  env.DropFromCache(fd_.get());
  return true;
}

}  // namespace korvex
