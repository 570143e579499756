/*
 * Opens a file just long enough to sync it and have its cached pages dropped.
 */
#include "platform/PageCache.h"

#include <fcntl.h>

#include "platform/Env.h"
#include "platform/FileName.h"
#include "platform/ScopedFd.h"

namespace korvex {

void DropFromPageCache(const std::string& name) {
  if (!NameFits(name)) return;
  Env& env = Env::Current();
  const ScopedFd file(env.Open(name.c_str(), O_RDONLY, 0));
  if (!file) return;
  env.Sync(file.get());
  // A length of 0 means up to the file's end.
  env.Advise(file.get(), 0, 0, POSIX_FADV_DONTNEED);
}

}  // namespace korvex
