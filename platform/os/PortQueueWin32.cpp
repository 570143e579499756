#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/os/PortQueue.h"

namespace korvex {
namespace {

// One transfer in flight: its OVERLAPPED first, so that the completion's pointer is the transfer.
struct Transfer {
  OVERLAPPED overlapped;
  std::uint32_t tag;
};

// A transfer queued and not yet handed over.
struct Pending {
  Transfer* transfer;
  bool write;
  unsigned char* data;
  std::uint32_t length;
};

// A completion's result for a failed transfer: minus the code, and no bytes for a read at the
// end of the file (as a POSIX read gives 0 there).
std::int32_t FailedResult(DWORD code) {
  return code == ERROR_HANDLE_EOF ? 0 : -static_cast<std::int32_t>(code);
}

class PortQueue final : public IoQueue {
 public:
  explicit PortQueue(unsigned depth) : transfers_(depth), entries_(depth) {
    for (Transfer& transfer : transfers_) free_.push_back(&transfer);
  }
  // Transfers still in flight (a failure ended the caller's pass) are cancelled and their
  // completions taken: each OVERLAPPED and buffer is the system's until then.
  ~PortQueue() override {
    const DWORD error = GetLastError();
    if (in_flight_ > 0) CancelIoEx(file_, nullptr);
    while (in_flight_ > 0) {
      DWORD bytes;
      ULONG_PTR key;
      OVERLAPPED* overlapped = nullptr;
      if (!GetQueuedCompletionStatus(port_, &bytes, &key, &overlapped, INFINITE) &&
          overlapped == nullptr) {
        break;
      }
      --in_flight_;
    }
    if (port_ != nullptr) CloseHandle(port_);
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    SetLastError(error);
  }
  PortQueue(const PortQueue&) = delete;
  PortQueue& operator=(const PortQueue&) = delete;

  bool Open(HANDLE file, DWORD access, DWORD flags) {
    file_ = ReOpenFile(file, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, flags);
    if (file_ == INVALID_HANDLE_VALUE) return false;
    port_ = CreateIoCompletionPort(file_, nullptr, 0, 1);
    return port_ != nullptr;
  }

  void Queue(bool write, unsigned char* data, std::uint32_t length, std::int64_t offset,
             std::uint32_t tag) override {
    Transfer* transfer = free_.back();
    free_.pop_back();
    transfer->overlapped = {};
    transfer->overlapped.Offset = static_cast<DWORD>(offset);
    transfer->overlapped.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    transfer->tag = tag;
    queued_.push_back({transfer, write, data, length});
  }

  // Each transfer is a ReadFile or WriteFile of its own. One that completes at once still sends
  // its completion through the port; one the system refuses at once sends none, so the next wait
  // gives its failure.
  int Submit() override {
    for (const Pending& pending : queued_) {
      OVERLAPPED* overlapped = &pending.transfer->overlapped;
      const BOOL started = pending.write
                               ? WriteFile(file_, pending.data, pending.length, nullptr, overlapped)
                               : ReadFile(file_, pending.data, pending.length, nullptr, overlapped);
      if (started || GetLastError() == ERROR_IO_PENDING) {
        ++in_flight_;
      } else {
        refused_.push_back({pending.transfer->tag, FailedResult(GetLastError())});
        free_.push_back(pending.transfer);
      }
    }
    queued_.clear();
    return 0;
  }

  int Wait(Completion* done, unsigned room) override {
    Submit();
    if (!refused_.empty()) {
      const auto count = std::min<std::size_t>(room, refused_.size());
      std::copy_n(refused_.begin(), count, done);
      refused_.erase(refused_.begin(), refused_.begin() + static_cast<std::ptrdiff_t>(count));
      return static_cast<int>(count);
    }
    ULONG count = 0;
    const auto asked = static_cast<ULONG>(std::min<std::size_t>(room, entries_.size()));
    if (!GetQueuedCompletionStatusEx(port_, entries_.data(), asked, &count, INFINITE, FALSE)) {
      return -1;
    }
    for (ULONG i = 0; i < count; ++i) {
      auto* transfer = reinterpret_cast<Transfer*>(entries_[i].lpOverlapped);
      DWORD bytes = 0;
      const bool moved = GetOverlappedResult(file_, &transfer->overlapped, &bytes, FALSE);
      done[i] = {transfer->tag,
                 moved ? static_cast<std::int32_t>(bytes) : FailedResult(GetLastError())};
      free_.push_back(transfer);
      --in_flight_;
    }
    return static_cast<int>(count);
  }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  HANDLE port_ = nullptr;
  std::vector<Transfer> transfers_;  // one for each transfer the depth allows
  std::vector<Transfer*> free_;
  std::vector<Pending> queued_;
  std::vector<Completion> refused_;
  std::vector<OVERLAPPED_ENTRY> entries_;
  unsigned in_flight_ = 0;
};

}  // namespace

const char* const kQueueName = "an I/O completion port";

std::unique_ptr<IoQueue> OpenPortQueue(unsigned depth, void* file, unsigned long access,
                                       unsigned long flags) {
  auto queue = std::make_unique<PortQueue>(depth);
  if (!queue->Open(static_cast<HANDLE>(file), access, flags)) return nullptr;
  return queue;
}

}  // namespace korvex
