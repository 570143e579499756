// A test Env over the system's own that counts every call and can fail the Nth call of a chosen
// kind (or of any kind) with a chosen system code, make reads and writes short, or freeze the clock.
// It also tracks the descriptors it has handed out, so a test can see that none was left open.
// The transfers of the queues it opens count as calls of their own kinds (QueuedRead,
// QueuedWrite), so they fail and come back short the same way. The counting of calls and the clock
// are safe from several threads at once (a profile's workers, each with its own queue); the
// rest is for one thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/os/Env.h"

namespace korvex {

enum class Call {
  Open, Read, Write, Seek, Truncate, Describe, Close, Lookup, Remove, Flush, DropFromCache,
  MakeFolder, ReadFolder, LookupLink, DeviceSize, ReserveName, ReadAt, WriteAt, Residency,
  OpenQueue, QueuedRead, QueuedWrite, Rename, Clock
};

class FaultEnv : public Env {
 public:
  FaultEnv();

  // Fails call number `index` (1-based, counted over the calls of `kind`, or over every call but
  // the clock when kind is empty) with the system code `error_number`. The call is not made. A failed Close
  // still releases the descriptor, as a real failing close does. A failed queued transfer is not
  // queued: the queue's next wait gives its completion, with minus the code, before any other.
  void FailNth(std::int64_t index, int error_number);
  void FailNthOf(Call kind, std::int64_t index, int error_number);
  // From call `index` of kind on (1-based), reads or writes (positioned or queued ones too) move
  // at most `max_bytes` bytes.
  void ShortenFrom(Call kind, std::int64_t index, std::size_t max_bytes);
  // The queues it opens from now on register neither the file nor the buffer, as a system that
  // refuses them with `error_number` (a locked-memory limit: ENOMEM); their Facts say so.
  void RefuseRegistration(int error_number) { registration_refused_ = error_number; }
  // Every clock reading returns `nanos` (a counter that doesn't advance).
  void FreezeClock(std::int64_t nanos);
  // The clock advances by `step` nanoseconds at each reading, starting at `start`.
  void StepClock(std::int64_t start, std::int64_t step);

  // How many calls were made so far, of one kind or of every kind but the clock.
  std::int64_t Calls() const;
  std::int64_t CallsOf(Call kind) const;
  // The kinds of every call so far, in order (clock readings left out).
  const std::vector<Call>& Log() const { return log_; }
  // Descriptors opened through this Env and not yet closed.
  const std::set<int>& OpenDescriptors() const { return open_; }

  int Open(const char* path, const OpenRequest& request) override;
  std::int64_t Read(int fd, void* buffer, std::size_t count) override;
  std::int64_t Write(int fd, const void* buffer, std::size_t count) override;
  std::int64_t ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) override;
  std::int64_t WriteAt(int fd, const void* buffer, std::size_t count,
                       std::int64_t offset) override;
  std::int64_t Seek(int fd, std::int64_t offset, int whence) override;
  int Truncate(int fd, std::int64_t length) override;
  int Describe(int fd, FileInfo& info) override;
  int Close(int fd) override;
  int Lookup(const char* path, FileInfo& info) override;
  int LookupLink(const char* path, FileInfo& info) override;
  int Remove(const char* path) override;
  int Rename(const char* from, const char* to) override;
  int Flush(int fd) override;
  int DropFromCache(int fd) override;
  int Residency(const char* path, double& fraction) override;
  int MakeFolder(const char* path) override;
  int ReadFolder(const char* path, std::vector<std::string>& names) override;
  int DeviceSize(int fd, std::uint64_t& size) override;
  // A name it holds is tracked among the open descriptors, as an opened file is.
  int ReserveName(const std::string& key) override;
  // The system's queue, its transfers counted and failed or shortened as chosen.
  std::unique_ptr<IoQueue> OpenQueue(unsigned depth, int fd, unsigned char* buffer,
                                     std::size_t size, const QueueOptions& options) override;
  std::int64_t NowNanos() override;

 private:
  class FaultQueue;

  static constexpr int kKinds = static_cast<int>(Call::Clock) + 1;

  // One chosen failure: call `index` of `kind`, or of every kind when kind is empty.
  struct Failure {
    std::optional<Call> kind;
    std::int64_t index;
    int error_number;
  };

  // Counts and logs a call of `kind`; true with LastSystemError() set when it is a chosen failure.
  bool Fails(Call kind);
  // The byte count that a read or write of `kind` may move.
  std::size_t Limit(Call kind, std::size_t count) const;

  Env& base_;
  mutable std::mutex counting_;  // over the counts, the log and the clock
  std::array<std::int64_t, kKinds> calls_{};
  std::int64_t total_ = 0;
  std::vector<Call> log_;
  std::set<int> open_;
  std::vector<Failure> failures_;
  std::array<std::optional<std::int64_t>, kKinds> shorten_from_{};
  std::array<std::size_t, kKinds> shorten_to_{};
  enum class ClockMode { Real, Frozen, Stepping } clock_mode_ = ClockMode::Real;
  std::int64_t clock_next_ = 0;
  std::int64_t clock_step_ = 0;
  int registration_refused_ = 0;
};

}  // namespace korvex
