// The queue that the Windows Env hands out: overlapped transfers on a handle of the queue's own to
// the file, finished through an I/O completion port tied to that handle alone. Internal to the
// Windows platform.
#pragma once

#include <memory>

#include "platform/os/IoQueue.h"

namespace korvex {

// A queue of up to `depth` transfers on the file open on `file` (a HANDLE), reopened with the
// open's `access` and `flags` (FILE_FLAG_*, FILE_FLAG_OVERLAPPED among them): Windows ties a
// handle to one completion port for good, so every queue, one a thread, reopens the file for a
// port of its own. Null with GetLastError() set when the system gives none.
std::unique_ptr<IoQueue> OpenPortQueue(unsigned depth, void* file, unsigned long access,
                                       unsigned long flags);

}  // namespace korvex
