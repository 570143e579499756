// An io_uring (through liburing) for keeping several reads or writes of one file in flight: one
// ring per thread, the file and the thread's buffer registered with the kernel where it allows,
// so a transfer costs no file lookup and no page pinning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace korvex {

class IoRing {
 public:
  // What one finished transfer gave: the tag it was queued with and its result (bytes moved,
  // or -errno).
  struct Completion {
    std::uint32_t tag;
    std::int32_t result;
  };

  // A ring of `depth` entries on the descriptor, for transfers into and out of
  // [buffer, buffer + size). Raises EInOutError with the system's text when the kernel gives no
  // ring. Only the thread that made it may use it.
  IoRing(unsigned depth, int fd, unsigned char* buffer, std::size_t size);
  ~IoRing();
  IoRing(const IoRing&) = delete;
  IoRing& operator=(const IoRing&) = delete;

  // Queues one transfer of `length` bytes at file `offset`, to or from `data` (inside the
  // buffer). At most `depth` may be queued or in flight at a time.
  void Queue(bool write, unsigned char* data, std::uint32_t length, std::int64_t offset,
             std::uint32_t tag);
  // Hands every queued transfer to the kernel, waits for at least one transfer to finish and
  // stores up to `room` finished ones in `done`; gives how many. One system call at most:
  // none when nothing is queued and a transfer has finished already.
  unsigned Wait(Completion* done, unsigned room);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace korvex
