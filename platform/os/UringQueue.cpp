#include "platform/os/UringQueue.h"

#include <liburing.h>
#include <sys/uio.h>

#include <cerrno>

namespace korvex {
namespace {

// liburing gives minus errno and leaves errno alone; this sets errno from such a result.
int Failed(int result) {
  errno = -result;
  return -1;
}

class UringQueue final : public IoQueue {
 public:
  explicit UringQueue(int fd) : fd_(fd) {}
  ~UringQueue() override {
    if (ready_) io_uring_queue_exit(&ring_);
  }
  UringQueue(const UringQueue&) = delete;
  UringQueue& operator=(const UringQueue&) = delete;

  // Only its own thread uses a ring, so without a submission thread the ring says so (single
  // issuer) and has the kernel's work for its completions done when that thread waits, not by
  // interrupting it (deferred and cooperative task work, Linux 6.1; fio 3.33 sets its rings up
  // the same way): measured faster here (docs/measuring.md). A kernel without them refuses them
  // (EINVAL), and the ring is set up without. Registration needs locked-memory allowance, so
  // without it transfers name the descriptor and the plain buffer instead, and Facts says why.
  int Init(unsigned depth, unsigned char* buffer, std::size_t size, const QueueOptions& options) {
    constexpr unsigned kOwnThread =
        IORING_SETUP_COOP_TASKRUN | IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN;
    io_uring_params params{};
    if (options.polled) params.flags |= IORING_SETUP_IOPOLL;
    if (options.submission_thread) {
      params.flags |= IORING_SETUP_SQPOLL;
      // The thread sleeps after a second without work; a pass keeps it busy.
      params.sq_thread_idle = 1000;
      if (const auto* shared = dynamic_cast<const UringQueue*>(options.share_thread_of)) {
        params.flags |= IORING_SETUP_ATTACH_WQ;
        params.wq_fd = static_cast<std::uint32_t>(shared->ring_.ring_fd);
      }
    }
    // A submission thread frees the entries of a batch it took only after the whole batch, which
    // may be after their transfers finished and were queued again: twice the depth leaves room.
    const unsigned entries = options.submission_thread ? 2 * depth : depth;
    io_uring_params asked = params;
    if (!options.submission_thread) asked.flags |= kOwnThread;
    int result = io_uring_queue_init_params(entries, &ring_, &asked);
    if (result == -EINVAL && !options.submission_thread) {
      result = io_uring_queue_init_params(entries, &ring_, &params);
    }
    if (result < 0) return result;
    ready_ = true;
    facts_.polled = options.polled;
    facts_.submission_thread = options.submission_thread;
    if (!options.registered) return 0;
    const int file = io_uring_register_files(&ring_, &fd_, 1);
    const iovec whole{buffer, size};
    const int memory = io_uring_register_buffers(&ring_, &whole, 1);
    fixed_file_ = facts_.registered_file = file == 0;
    fixed_buffer_ = facts_.registered_buffer = memory == 0;
    facts_.registration_refused = -(memory < 0 ? memory : file);
    return 0;
  }

  void Queue(bool write, unsigned char* data, std::uint32_t length, std::int64_t offset,
             std::uint32_t tag) override {
    io_uring_sqe* entry = io_uring_get_sqe(&ring_);
    // Only a submission thread's ring can be full, until the thread frees its entries.
    while (entry == nullptr) {
      io_uring_sqring_wait(&ring_);
      entry = io_uring_get_sqe(&ring_);
    }
    const int file = fixed_file_ ? 0 : fd_;
    if (fixed_buffer_) {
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
    if (fixed_file_) entry->flags |= IOSQE_FIXED_FILE;
    io_uring_sqe_set_data64(entry, tag);
  }

  int Submit() override {
    int result;
    do {
      result = io_uring_submit(&ring_);
    } while (result == -EINTR);
    return result < 0 ? Failed(result) : 0;
  }

  int Wait(Completion* done, unsigned room) override {
    int result;
    if (io_uring_sq_ready(&ring_) > 0) {
      // One call hands the queued transfers over and, when none has finished yet, sleeps until
      // one does.
      do {
        result = io_uring_submit_and_wait(&ring_, 1);
      } while (result == -EINTR);
      if (result < 0) return Failed(result);
    }
    io_uring_cqe* first;
    do {
      result = io_uring_wait_cqe(&ring_, &first);
    } while (result == -EINTR);
    if (result < 0) return Failed(result);
    unsigned count = 0;
    unsigned head;
    io_uring_cqe* entry;
    io_uring_for_each_cqe(&ring_, head, entry) {
      if (count == room) break;
      done[count++] = {static_cast<std::uint32_t>(entry->user_data), entry->res};
    }
    io_uring_cq_advance(&ring_, count);
    return static_cast<int>(count);
  }

  QueueFacts Facts() const override { return facts_; }

 private:
  io_uring ring_{};
  int fd_;
  bool ready_ = false;  // the ring is set up
  bool fixed_file_ = false;
  bool fixed_buffer_ = false;
  QueueFacts facts_{};
};

}  // namespace

const char* const kQueueName = "io_uring";

std::unique_ptr<IoQueue> OpenUringQueue(unsigned depth, int fd, unsigned char* buffer,
                                        std::size_t size, const QueueOptions& options) {
  auto queue = std::make_unique<UringQueue>(fd);
  if (const int result = queue->Init(depth, buffer, size, options); result < 0) {
    Failed(result);
    return nullptr;
  }
  return queue;
}

}  // namespace korvex
