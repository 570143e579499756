/*
 * Makes a locked, write-only file and gives its descriptor to a NewFile, which writes data and
 * then flushes it out of the page cache. Create throws on failure, while WriteAll and FlushAndDrop
 * return false.
 */
#include "platform/NewFile.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "platform/Env.h"
#include "platform/Exceptions.h"
#include "platform/FileCalls.h"

namespace korvex {

NewFile NewFile::Create(const std::string& name) {
  OpenedFile made = CreateNew(name, O_WRONLY | O_CLOEXEC, LOCK_EX, 0600);
  if (!made.fd) throw EFCreateError(CreateFailure(name, made.failure));
  return NewFile(std::move(made.fd));
}

bool NewFile::WriteAll(const void* data, std::size_t count) {
  if (WriteOnce(fd_.get(), data, count) == static_cast<ssize_t>(count)) return true;
  if (errno == 0) errno = ENOSPC;  // a write that takes nothing and reports nothing: no room
  return false;
}

bool NewFile::FlushAndDrop() {
  Env& env = Env::Current();
  if (env.Sync(fd_.get()) != 0) return false;
  // Dirty pages can't be dropped, so this follows the sync.
  env.Advise(fd_.get(), 0, 0, POSIX_FADV_DONTNEED);
  return true;
}

}  // namespace korvex
