// The queue that the POSIX Env hands out: an io_uring, through liburing. Internal to the POSIX
// platform.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/os/IoQueue.h"

namespace korvex {

// A ring of `depth` entries on the descriptor, with the file and [buffer, buffer + size)
// registered with the kernel where it allows, so a transfer costs no file lookup and no page
// pinning; null with errno set when the kernel gives no ring.
std::unique_ptr<IoQueue> OpenUringQueue(unsigned depth, int fd, unsigned char* buffer,
                                        std::size_t size);

}  // namespace korvex
