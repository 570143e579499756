// Several reads or writes of one file kept in flight by a profile or the sustained test: the
// current Env's queue (Env::OpenQueue: on Linux an io_uring, with the file and the buffer
// registered with the kernel where it allows, so a transfer costs no file lookup and no page
// pinning; on Windows overlapped transfers and an I/O completion port), whose failures raise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/os/IoQueue.h"

namespace korvex {

// What a ring was set up with, and for each option asked for and not had the system's code
// (0 when had or not asked for).
struct RingFacts {
  QueueFacts queue;
  int polled_refused = 0;
  int thread_refused = 0;
};

class IoRing {
 public:
  using Completion = IoQueue::Completion;

  // A ring of `depth` entries on the descriptor, for transfers into and out of
  // [buffer, buffer + size), set up as `options` ask. When the system refuses a polled ring or a
  // submission thread the ring is a plain one, and Facts names the refusal. Raises EInOutError
  // "Cannot set up io_uring." ("an I/O completion port" on Windows) with the system's text when
  // the system gives no ring. Only the thread that made it may use it.
  IoRing(unsigned depth, int fd, unsigned char* buffer, std::size_t size,
         const QueueOptions& options = {});

  // Queues one transfer of `length` bytes at file `offset`, to or from `data` (inside the
  // buffer). At most `depth` may be queued or in flight at a time.
  void Queue(bool write, unsigned char* data, std::uint32_t length, std::int64_t offset,
             std::uint32_t tag) {
    queue_->Queue(write, data, length, offset, tag);
  }
  // Hands every queued transfer to the kernel without waiting, so they fly while the caller
  // works; a refusal raises EInOutError.
  void Submit();
  // Hands every queued transfer to the kernel, waits for at least one transfer to finish and
  // stores up to `room` finished ones in `done`; gives how many. One system call at most:
  // none when nothing is queued and a transfer has finished already. A failed wait raises
  // EInOutError.
  unsigned Wait(Completion* done, unsigned room);

  const RingFacts& Facts() const { return facts_; }
  // The queue under it, for another ring to share its submission thread.
  const IoQueue* Shared() const { return queue_.get(); }

 private:
  std::unique_ptr<IoQueue> queue_;
  RingFacts facts_;
};

// Why the system refused to register a ring's file or buffer (`code`), for a note: the system's
// text, and for a lack of memory the locked-memory limit that decides it ("Cannot allocate
// memory; locked memory is limited to 8192 KiB: ulimit -l").
std::string RegistrationRefusal(int code);

}  // namespace korvex
