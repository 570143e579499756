#include "platform/linux/IoRing.h"

#include <liburing.h>
#include <sys/uio.h>

#include <cerrno>

#include "platform/errors/Exceptions.h"
#include "platform/os/SystemError.h"

namespace korvex {

struct IoRing::State {
  io_uring ring;
  int fd;
  bool fixed_file = false;
  bool fixed_buffer = false;
};

namespace {

[[noreturn]] void ThrowRingError(int result) {
  throw EInOutError(-result, "Cannot set up io_uring. " + SystemMessage(-result));
}

}  // namespace

// A plain ring: a single-issuer ring with deferred task work (Linux 6.1, as fio 3.33 sets up)
// measured no better here (bench/README.md). Registration needs locked-memory allowance, so
// without it transfers name the descriptor and the plain buffer instead.
IoRing::IoRing(unsigned depth, int fd, unsigned char* buffer, std::size_t size)
    : state_(std::make_unique<State>()) {
  state_->fd = fd;
  const int result = io_uring_queue_init(depth, &state_->ring, 0);
  if (result < 0) ThrowRingError(result);
  state_->fixed_file = io_uring_register_files(&state_->ring, &fd, 1) == 0;
  const iovec whole{buffer, size};
  state_->fixed_buffer = io_uring_register_buffers(&state_->ring, &whole, 1) == 0;
}

IoRing::~IoRing() { io_uring_queue_exit(&state_->ring); }

void IoRing::Queue(bool write, unsigned char* data, std::uint32_t length, std::int64_t offset,
                   std::uint32_t tag) {
  io_uring_sqe* entry = io_uring_get_sqe(&state_->ring);
  const int file = state_->fixed_file ? 0 : state_->fd;
  if (state_->fixed_buffer) {
    if (write) {
      io_uring_prep_write_fixed(entry, file, data, length, offset, 0);
    } else {
      io_uring_prep_read_fixed(entry, file, data, length, offset, 0);
    }
  } else if (write) {
    io_uring_prep_write(entry, file, data, length, offset);
  } else {
    io_uring_prep_read(entry, file, data, length, offset);
  }
  if (state_->fixed_file) entry->flags |= IOSQE_FIXED_FILE;
  io_uring_sqe_set_data64(entry, tag);
}

unsigned IoRing::Wait(Completion* done, unsigned room) {
  int result;
  if (io_uring_sq_ready(&state_->ring) > 0) {
    // One call hands the queued transfers over and, when none has finished yet, sleeps until
    // one does.
    do {
      result = io_uring_submit_and_wait(&state_->ring, 1);
    } while (result == -EINTR);
    if (result < 0) ThrowRingError(result);
  }
  io_uring_cqe* first;
  do {
    result = io_uring_wait_cqe(&state_->ring, &first);
  } while (result == -EINTR);
  if (result < 0) ThrowRingError(result);
  unsigned count = 0;
  unsigned head;
  io_uring_cqe* entry;
  io_uring_for_each_cqe(&state_->ring, head, entry) {
    if (count == room) break;
    done[count++] = {static_cast<std::uint32_t>(entry->user_data), entry->res};
  }
  io_uring_cq_advance(&state_->ring, count);
  return count;
}

}  // namespace korvex
