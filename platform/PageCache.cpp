#include "platform/PageCache.h"

#include "platform/Env.h"
#include "platform/ScopedFd.h"

namespace korvex {

void DropFromPageCache(const std::string& name) {
  Env& env = Env::Current();
  const ScopedFd file(env.Open(name.c_str(), {FileAccess::Read, FileSharing::Any}));
  if (!file) return;
  env.Flush(file.get());
  env.DropFromCache(file.get());
}

}  // namespace korvex
