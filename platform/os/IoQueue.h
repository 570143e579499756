// Several reads or writes of one file in flight at once, as the Env hands them out
// (Env::OpenQueue): transfers are queued, then handed to the system together by the wait that
// also takes the finished ones. Only the thread that opened a queue may use it.
#pragma once

#include <cstdint>

namespace korvex {

class IoQueue;

// How a queue is set up: the paths a fast drive may allow, each the user's choice (on POSIX, the
// io_uring setup flags named).
struct QueueOptions {
  // The file and the buffer are registered with the system where it allows, so a transfer costs
  // no file lookup and no page pinning.
  bool registered = true;
  // Completions are polled for instead of signalled by interrupt (IORING_SETUP_IOPOLL); only
  // for direct I/O, and only a drive with polled queues completes them.
  bool polled = false;
  // A system thread takes the queued transfers from the queue, so handing them over costs the
  // caller no system call (IORING_SETUP_SQPOLL).
  bool submission_thread = false;
  // With submission_thread: the queue of this process whose thread to share (IORING_SETUP_ATTACH_WQ),
  // so that queues of several threads have one; none for a thread of its own.
  const IoQueue* share_thread_of = nullptr;
};

// What a queue was set up with.
struct QueueFacts {
  bool registered_file = false;
  bool registered_buffer = false;
  int registration_refused = 0;  // the system's code when it refused to register either
  bool polled = false;
  bool submission_thread = false;
};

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
  // What it was set up with; a queue that has none of the options gives the defaults.
  virtual QueueFacts Facts() const { return {}; }
};

// What the system's queue is called in messages: "io_uring" on POSIX, "an I/O completion port"
// on Windows.
extern const char* const kQueueName;

}  // namespace korvex
