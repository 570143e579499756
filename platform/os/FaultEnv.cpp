/*
 * Wraps the system Env so that system calls can be made to go wrong on schedule. Apart from clock
 * readings, a call first goes through Fails, which numbers it, logs it and looks for a chosen
 * failure; otherwise it goes on to base_, with transfer sizes first cut by Limit. Queues are
 * wrapped in FaultQueue, which sends its transfers through the same two methods, so the counters
 * and the chosen failures are shared by direct and queued calls. Faults are set by call number, so
 * they belong before the calls they should hit.
 */
#include "platform/os/FaultEnv.h"

#include <algorithm>
#include <utility>

#include "platform/os/SystemCodes.h"

namespace korvex {

namespace {
// The enumerator's value is the index into the per-kind arrays. They are sized from Call::Clock,
// so Clock has to stay the last enumerator.
int Slot(Call kind) { return static_cast<int>(kind); }
}  // namespace

FaultEnv::FaultEnv() : base_(Env::System()) {}

// The empty kind makes Fails compare the index with the running total instead of one kind's count.
void FaultEnv::FailNth(std::int64_t index, int error_number) {
  failures_.push_back({std::nullopt, index, error_number});
}

void FaultEnv::FailNthOf(Call kind, std::int64_t index, int error_number) {
  failures_.push_back({kind, index, error_number});
}

// A second call for the same kind replaces the first, since each kind has one slot.
void FaultEnv::ShortenFrom(Call kind, std::int64_t index, std::size_t max_bytes) {
  shorten_from_[Slot(kind)] = index;
  shorten_to_[Slot(kind)] = max_bytes;
}

void FaultEnv::FreezeClock(std::int64_t nanos) {
  clock_mode_ = ClockMode::Frozen;
  clock_next_ = nanos;
}

void FaultEnv::StepClock(std::int64_t start, std::int64_t step) {
  clock_mode_ = ClockMode::Stepping;
  clock_next_ = start;
  clock_step_ = step;
}

std::int64_t FaultEnv::Calls() const { return total_; }

std::int64_t FaultEnv::CallsOf(Call kind) const { return calls_[Slot(kind)]; }

// Both counters rise before the comparison, which makes indexes 1-based. After Open, Read, Read,
// the last call has of_kind 2 and overall 3, so FailNthOf(Call::Read, 2, e) and FailNth(3, e) both
// hit it. Entries stay in the list, but the counters only grow, so each matches one call at most.
// When two match the same call, the earlier one sets the code.
bool FaultEnv::Fails(Call kind) {
  const std::lock_guard lock(counting_);
  const std::int64_t of_kind = ++calls_[Slot(kind)];
  const std::int64_t overall = ++total_;
  log_.push_back(kind);
  for (const Failure& failure : failures_) {
    if (failure.kind ? (*failure.kind == kind && failure.index == of_kind)
                     : failure.index == overall) {
      SetLastSystemError(failure.error_number);
      return true;
    }
  }
  return false;
}

// Runs after Fails has counted the current call, so the counter already includes it. With
// ShortenFrom(Call::Read, 3, 512), reads 1 and 2 of 4096 bytes keep their size and read 3 gets
// min(4096, 512) = 512.
std::size_t FaultEnv::Limit(Call kind, std::size_t count) const {
  const std::lock_guard lock(counting_);
  const auto from = shorten_from_[Slot(kind)];
  if (!from || calls_[Slot(kind)] < *from) return count;
  return std::min(count, shorten_to_[Slot(kind)]);
}

int FaultEnv::Open(const char* path, const OpenRequest& request) {
  if (Fails(Call::Open)) return -1;
  const int fd = base_.Open(path, request);
  // Only a real descriptor is tracked; a failed open leaves the set as it was.
  if (fd >= 0) open_.insert(fd);
  return fd;
}

std::int64_t FaultEnv::Read(int fd, void* buffer, std::size_t count) {
  if (Fails(Call::Read)) return -1;
  return base_.Read(fd, buffer, Limit(Call::Read, count));
}

std::int64_t FaultEnv::Write(int fd, const void* buffer, std::size_t count) {
  if (Fails(Call::Write)) return -1;
  return base_.Write(fd, buffer, Limit(Call::Write, count));
}

std::int64_t FaultEnv::ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) {
  if (Fails(Call::ReadAt)) return -1;
  return base_.ReadAt(fd, buffer, Limit(Call::ReadAt, count), offset);
}

std::int64_t FaultEnv::WriteAt(int fd, const void* buffer, std::size_t count,
                               std::int64_t offset) {
  if (Fails(Call::WriteAt)) return -1;
  return base_.WriteAt(fd, buffer, Limit(Call::WriteAt, count), offset);
}

std::int64_t FaultEnv::Seek(int fd, std::int64_t offset, int whence) {
  if (Fails(Call::Seek)) return -1;
  return base_.Seek(fd, offset, whence);
}

int FaultEnv::Truncate(int fd, std::int64_t length) {
  if (Fails(Call::Truncate)) return -1;
  return base_.Truncate(fd, length);
}

int FaultEnv::Describe(int fd, FileInfo& info) {
  if (Fails(Call::Describe)) return -1;
  return base_.Describe(fd, info);
}

// A chosen failure still closes the descriptor, as a failing system close releases it.
int FaultEnv::Close(int fd) {
  const bool fails = Fails(Call::Close);
  // Saved before the real close, which may overwrite the system error, and put back below.
  const int chosen_error = LastSystemError();
  const int result = base_.Close(fd);
  open_.erase(fd);
  if (!fails) return result;
  SetLastSystemError(chosen_error);
  return -1;
}

int FaultEnv::Lookup(const char* path, FileInfo& info) {
  if (Fails(Call::Lookup)) return -1;
  return base_.Lookup(path, info);
}

int FaultEnv::LookupLink(const char* path, FileInfo& info) {
  if (Fails(Call::LookupLink)) return -1;
  return base_.LookupLink(path, info);
}

int FaultEnv::Remove(const char* path) {
  if (Fails(Call::Remove)) return -1;
  return base_.Remove(path);
}

int FaultEnv::Rename(const char* from, const char* to) {
  if (Fails(Call::Rename)) return -1;
  return base_.Rename(from, to);
}

int FaultEnv::Flush(int fd) {
  if (Fails(Call::Flush)) return -1;
  return base_.Flush(fd);
}

int FaultEnv::DropFromCache(int fd) {
  if (Fails(Call::DropFromCache)) return -1;
  return base_.DropFromCache(fd);
}

int FaultEnv::Residency(const char* path, double& fraction) {
  if (Fails(Call::Residency)) return -1;
  return base_.Residency(path, fraction);
}

int FaultEnv::MakeFolder(const char* path) {
  if (Fails(Call::MakeFolder)) return -1;
  return base_.MakeFolder(path);
}

int FaultEnv::ReadFolder(const char* path, std::vector<std::string>& names) {
  if (Fails(Call::ReadFolder)) return -1;
  return base_.ReadFolder(path, names);
}

int FaultEnv::DeviceSize(int fd, std::uint64_t& size) {
  if (Fails(Call::DeviceSize)) return -1;
  return base_.DeviceSize(fd, size);
}

int FaultEnv::ReserveName(const std::string& key) {
  if (Fails(Call::ReserveName)) return -1;
  const int fd = base_.ReserveName(key);
  if (fd >= 0) open_.insert(fd);
  return fd;
}

// The base's queue. A transfer chosen to fail is kept back with its completion, which the next
// wait gives before it asks the base for any.
class FaultEnv::FaultQueue final : public IoQueue {
 public:
  FaultQueue(FaultEnv& env, std::unique_ptr<IoQueue> base, int registration_refused)
      : env_(env), base_(std::move(base)), registration_refused_(registration_refused) {}

  // The system's queue under a queue that this Env opened, else the queue itself.
  static const IoQueue* Base(const IoQueue* queue) {
    // A null queue makes the cast give null, so null comes back and still means no shared thread.
    const auto* fault = dynamic_cast<const FaultQueue*>(queue);
    return fault != nullptr ? fault->base_.get() : queue;
  }

  void Queue(bool write, unsigned char* data, std::uint32_t length, std::int64_t offset,
             std::uint32_t tag) override {
    const Call kind = write ? Call::QueuedWrite : Call::QueuedRead;
    if (env_.Fails(kind)) {
      // The code is negated as in a real completion: error 5 is stored as -5 under the transfer's
      // own tag.
      failed_.push_back({tag, -LastSystemError()});
      return;
    }
    // Narrowing back to 32 bits loses nothing, because Limit never gives more than length.
    base_->Queue(write, data, static_cast<std::uint32_t>(env_.Limit(kind, length)), offset, tag);
  }

  int Submit() override { return base_->Submit(); }

  // Kept-back failures are given without asking the base, which might otherwise wait for a
  // transfer that was never queued. With three held and room for two, this call gives the two
  // oldest and the next gives the third. Transfers queued in the base meanwhile stay there until
  // Submit or a later wait reaches it.
  int Wait(Completion* done, unsigned room) override {
    if (failed_.empty()) return base_->Wait(done, room);
    const auto count = std::min<std::size_t>(room, failed_.size());
    std::copy_n(failed_.begin(), count, done);
    failed_.erase(failed_.begin(), failed_.begin() + static_cast<std::ptrdiff_t>(count));
    return static_cast<int>(count);
  }

  QueueFacts Facts() const override {
    QueueFacts facts = base_->Facts();
    // Zero means no refusal was chosen, so the base's own answer stands.
    if (registration_refused_ != 0) facts.registration_refused = registration_refused_;
    return facts;
  }

 private:
  // The queue calls back into the Env for each transfer, so the Env must outlive it.
  FaultEnv& env_;
  std::unique_ptr<IoQueue> base_;
  int registration_refused_;
  std::vector<Completion> failed_;
};

std::unique_ptr<IoQueue> FaultEnv::OpenQueue(unsigned depth, int fd, unsigned char* buffer,
                                             std::size_t size, const QueueOptions& options) {
  if (Fails(Call::OpenQueue)) return nullptr;
  QueueOptions base_options = options;
  // The base gets its own queue here, not the wrapper around it, whose type it doesn't know.
  base_options.share_thread_of = FaultQueue::Base(options.share_thread_of);
  if (registration_refused_ != 0) base_options.registered = false;
  std::unique_ptr<IoQueue> base = base_.OpenQueue(depth, fd, buffer, size, base_options);
  if (!base) return nullptr;
  // The refusal is reported only if the caller asked for registration; a queue that never asked
  // has nothing to be refused.
  return std::make_unique<FaultQueue>(*this, std::move(base),
                                      options.registered ? registration_refused_ : 0);
}

// Readings count under their own kind but skip the total and the log, so they don't shift the
// indexes given to FailNth.
std::int64_t FaultEnv::NowNanos() {
  const std::lock_guard lock(counting_);
  ++calls_[Slot(Call::Clock)];
  switch (clock_mode_) {
    case ClockMode::Real:
      return base_.NowNanos();
    case ClockMode::Frozen:
      return clock_next_;
    case ClockMode::Stepping:
      break;
  }
  // The value before the step is returned: StepClock(100, 10) gives 100, 110, 120.
  const std::int64_t now = clock_next_;
  clock_next_ += clock_step_;
  return now;
}

}  // namespace korvex
