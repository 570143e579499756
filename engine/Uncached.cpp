#include "engine/Uncached.h"

#include <fcntl.h>

#include "platform/Env.h"

namespace korvex {

void DropFromPageCache(const std::string& name) {
  Env& env = Env::Current();
  const int fd = env.Open(name.c_str(), O_RDONLY, 0);
  if (fd < 0) return;
  env.Sync(fd);
  env.Advise(fd, 0, 0, POSIX_FADV_DONTNEED);
  env.Close(fd);
}

void SyncIfUncached(const Run& run, TFileStream& stream) {
  if (run.options.uncached && !stream.Sync()) RaiseStreamWriteError();
}

void SyncIfUncached(const Run& run, TFile& file) {
  if (!run.options.uncached) return;
  SyncFile(file);
  InOutCheck();
}

}  // namespace korvex
