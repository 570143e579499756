// Transfers that wait as usual on a descriptor opened without waiting (OpenRequest::no_wait), once
// the open can no longer hang on a FIFO.
#pragma once

namespace korvex {

// POSIX: clears O_NONBLOCK (io_uring hands an O_NONBLOCK file's EAGAIN to the caller on file
// systems that can't do without waiting); Windows, where an open never waits, has nothing to
// clear. 0, or -1 with LastSystemError() set.
int WaitForTransfers(int fd);

}  // namespace korvex
