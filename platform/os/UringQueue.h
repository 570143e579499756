// The queue that the POSIX Env hands out: an io_uring, through liburing. Internal to the POSIX
// platform.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/os/IoQueue.h"

namespace korvex {

// A ring of `depth` entries on the descriptor, set up as `options` ask: with the file and
// [buffer, buffer + size) registered with the kernel where it allows (Facts names the refusal),
// polled, with a submission thread; null with errno set when the kernel gives no such ring.
std::unique_ptr<IoQueue> OpenUringQueue(unsigned depth, int fd, unsigned char* buffer,
                                        std::size_t size, const QueueOptions& options);

}  // namespace korvex
