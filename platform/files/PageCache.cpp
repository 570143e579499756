/*
 * Opens a file briefly to flush and evict its pages, and turns a failed residency query into an
 * empty optional.
 */
#include "platform/files/PageCache.h"

#include "platform/os/Env.h"
#include "platform/os/FileName.h"
#include "platform/os/ScopedFd.h"

namespace korvex {

void DropFromPageCache(const std::string& name) {
  if (!NameFits(name)) return;
  Env& env = Env::Current();
  const ScopedFd file(env.Open(name.c_str(), {FileAccess::Read, FileSharing::Any}));
  if (!file) return;
  // A failed flush doesn't stop the drop, which can still evict the clean pages.
  env.Flush(file.get());
  env.DropFromCache(file.get());
}

std::optional<double> CachedFraction(const std::string& name) {
  double fraction = 0;
  if (Env::Current().Residency(name.c_str(), fraction) != 0) return std::nullopt;
  return fraction;
}

}  // namespace korvex
