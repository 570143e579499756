/*
 * Releases the descriptor before closing it, so even a failed close isn't repeated.
 */
#include "platform/ScopedFd.h"

#include "platform/Env.h"

namespace korvex {

bool ScopedFd::Close() {
  if (fd_ < 0) return true;
  return Env::Current().Close(Release()) == 0;
}

}  // namespace korvex
