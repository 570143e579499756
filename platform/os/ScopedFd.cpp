/*
 * Empties fd_ before the Env closes the descriptor, so a failed close is never repeated.
 */
#include "platform/os/ScopedFd.h"

#include "platform/os/Env.h"

namespace korvex {

bool ScopedFd::Close() {
  if (fd_ < 0) return true;
  return Env::Current().Close(Release()) == 0;
}

}  // namespace korvex
