/*
 * Makes a descriptor's transfers wait again, keeping its other status flags.
 */
#include <fcntl.h>

#include "platform/os/Blocking.h"

namespace korvex {

int WaitForTransfers(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ? -1 : 0;
}

}  // namespace korvex
