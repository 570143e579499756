// Several reads or writes of one file in flight at once, as the Env hands them out
// (Env::OpenQueue): transfers are queued, then handed to the system together by the wait that
// also takes the finished ones. Only the thread that opened a queue may use it.
#pragma once

#include <cstdint>

namespace korvex {

class IoQueue {
 public:
  // What one finished transfer gave: the tag it was queued with and its result (bytes moved, or
  // minus the system's code for its failure).
  struct Completion {
    std::uint32_t tag;
    std::int32_t result;
  };

  virtual ~IoQueue() = default;

  // Queues one transfer of `length` bytes at file `offset`, to or from `data` (inside the
  // queue's buffer). At most the queue's depth may be queued or in flight at a time.
  virtual void Queue(bool write, unsigned char* data, std::uint32_t length, std::int64_t offset,
                     std::uint32_t tag) = 0;
  // Hands every queued transfer to the system without waiting for any to finish: 0, or -1 with
  // LastSystemError() set when the system refuses them.
  virtual int Submit() = 0;
  // Hands every queued transfer to the system, waits for at least one transfer to finish and
  // stores up to `room` finished ones in `done`; gives how many, or -1 with LastSystemError()
  // set when the system fails the wait (a wait that a signal interrupts is made again). One
  // system call at most on Linux: none when nothing is queued and a transfer has finished
  // already (Windows hands each transfer over with a call of its own, then waits with one).
  virtual int Wait(Completion* done, unsigned room) = 0;
};

// What the system's queue is called in messages: "io_uring" on POSIX, "an I/O completion port"
// on Windows.
extern const char* const kQueueName;

}  // namespace korvex
