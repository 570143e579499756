#include "engine/profile/ProfileRunner.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cerrno>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/profile/BlockOrder.h"
#include "platform/errors/Exceptions.h"
#include "platform/files/IoRing.h"
#include "platform/os/Env.h"
#include "platform/os/Interruption.h"
#include "platform/os/IoBuffer.h"
#include "platform/os/SystemError.h"
#include "platform/values/RandomBytes.h"
#include "platform/values/SplitMix.h"
#include "platform/values/Units.h"

namespace korvex {
namespace {


std::int64_t Now() { return Env::Current().NowNanos(); }

// The system would start no more threads: the limits that decide it, named.
[[noreturn]] void ThrowThreadRefused(std::size_t thread, unsigned threads, int code) {
  throw EInOutError(code, "Cannot start thread " + std::to_string(thread) + " of " +
                              std::to_string(threads) + ". " + SystemMessage(code) +
                              ". The system limits the threads of a user (ulimit -u, "
                              "RLIMIT_NPROC) and of all (/proc/sys/kernel/threads-max).");
}

// Where a pass's workers wait for each other: each arrives when ready, or drops out when it can't
// be; the last to arrive takes the pass's start time and lets them all go. (libstdc++'s
// std::barrier, whose waits on Windows go through a shared pool of condition variables, now and
// then missed its wake-up there and left a worker waiting for good.)
class StartLine {
 public:
  StartLine(unsigned workers, std::atomic<std::int64_t>& start)
      : waiting_(workers), start_(start) {}

  void ArriveAndWait() {
    std::unique_lock lock(mutex_);
    if (Arrive()) return;
    opened_.wait(lock, [this] { return open_; });
  }
  void ArriveAndDrop() {
    const std::lock_guard lock(mutex_);
    Arrive();
  }

 private:
  // True for the last to arrive, which opens the line.
  bool Arrive() {
    if (--waiting_ > 0) return false;
    start_ = Now();
    open_ = true;
    opened_.notify_all();
    return true;
  }

  std::mutex mutex_;
  std::condition_variable opened_;
  unsigned waiting_;
  bool open_ = false;
  std::atomic<std::int64_t>& start_;
};

// One thread's share of a pass: its own part of the buffer, its own ring, its own figures.
struct Worker {
  const IoFile& file;
  const ProfileTest& test;
  Direction direction;
  // Queue depth blocks; a mixed pass has twice as many, the second half what it writes, so its
  // reads never change the data its writes put in the file.
  unsigned char* buffer;
  BlockOrder order;
  const StopRequest* stop;  // none when only the deadline ends the pass
  unsigned mix_credit = 0;  // a mixed pass's reads owed, in hundredths
  LatencyHistogram latency{};
  std::int64_t transfers = 0;
  LatencyHistogram part_latency[2]{};  // a mixed pass's reads and writes
  std::int64_t part_transfers[2] = {};
  std::int64_t finish = 0;
  std::optional<RingFacts> rings{};  // what its ring was set up with
  std::exception_ptr error{};

  std::int64_t NextOffset() {
    return static_cast<std::int64_t>(order.Next()) * test.block_size;
  }
  bool Stopped() const { return stop != nullptr && stop->Requested(); }
  // A mixed pass spreads its reads evenly: of every 100 transfers a worker issues in a row,
  // exactly the test's read percent are reads (error diffusion), the same in every run.
  bool NextIsWrite() {
    if (direction != Direction::Mixed) return direction == Direction::Write;
    mix_credit += test.read_percent;
    if (mix_credit < 100) return true;
    mix_credit -= 100;
    return false;
  }
  // Slot `slot`'s block for a transfer in that direction.
  unsigned char* Block(std::uint32_t slot, bool write) const {
    const std::size_t mixed_write = direction == Direction::Mixed && write ? test.queue_depth : 0;
    return buffer + (slot + mixed_write) * std::size_t{test.block_size};
  }
  void Record(bool write, std::uint64_t nanos) {
    latency.Record(nanos);
    ++transfers;
    if (direction == Direction::Mixed) {
      part_latency[write].Record(nanos);
      ++part_transfers[write];
    }
  }
};

// Depth 1: one pread or pwrite after the other, each timed from the end of the one before.
void TransferOneByOne(Worker& worker, std::int64_t start, std::int64_t deadline) {
  const std::uint32_t size = worker.test.block_size;
  std::int64_t begun = start;
  while (begun < deadline && !worker.Stopped()) {
    const std::int64_t offset = worker.NextOffset();
    const bool write = worker.NextIsWrite();
    if (write) {
      worker.file.WriteAt(worker.Block(0, true), size, offset);
    } else {
      worker.file.ReadAt(worker.Block(0, false), size, offset);
    }
    const std::int64_t now = Now();
    worker.Record(write, static_cast<std::uint64_t>(now - begun));
    begun = now;
  }
  worker.finish = begun;
}

// Deeper queues: every block of the worker's buffer in flight until the deadline, then the
// rest drained. Each completion is taken on its own and its block queued again at once (with
// `done` longer than one, every completion a wait finds is taken and refilled); the next Wait
// hands the refills to the kernel before it looks for a completion (and sleeps in the same call
// when none has finished), so a transfer costs one system call and the queue stays at its
// depth: the drive never waits on a whole reaped batch being turned around (fio keeps its depth
// the same way). A transfer's latency runs from its queueing, just before the call that hands it
// over (the moment the completion before it in its slot was seen), to the moment its own
// completion was seen, as fio's does: one clock reading per wait. `queued`, each slot's
// queueing time, and `writes`, whether each slot's transfer writes, are made before the pass
// begins.
void TransferQueued(Worker& worker, IoRing& ring, std::span<IoRing::Completion> done,
                    std::span<std::int64_t> queued, std::span<bool> writes, std::int64_t start,
                    std::int64_t deadline) {
  const unsigned depth = worker.test.queue_depth;
  const std::uint32_t size = worker.test.block_size;
  std::ranges::fill(queued, start);
  const auto queue = [&](std::uint32_t slot) {
    const bool write = writes[slot] = worker.NextIsWrite();
    ring.Queue(write, worker.Block(slot, write), size, worker.NextOffset(), slot);
  };
  for (unsigned slot = 0; slot < depth; ++slot) queue(slot);
  unsigned in_flight = depth;
  std::int64_t now = start;
  while (in_flight > 0) {
    const unsigned count = ring.Wait(done.data(), static_cast<unsigned>(done.size()));
    now = Now();
    const bool refill = now < deadline && !worker.Stopped();
    for (const IoRing::Completion& completion : done.first(count)) {
      const bool write = writes[completion.tag];
      if (completion.result != static_cast<std::int32_t>(size)) {
        ThrowTransferError(write, worker.file.Name(), completion.result);
      }
      worker.Record(write, static_cast<std::uint64_t>(now - queued[completion.tag]));
      if (refill) {
        queue(completion.tag);
        queued[completion.tag] = now;
      } else {
        --in_flight;
      }
    }
  }
  worker.finish = now;
}

// The submission thread that the workers of a pass share: the first worker's ring has it, and
// the others' rings, made once that one is, attach to it.
// (A mutex and a condition variable, not std::latch: libstdc++'s atomic waits miss wake-ups on
// mingw-w64, as its barrier's did.)
struct SharedThread {
  void TellMade() {
    {
      const std::lock_guard lock(mutex);
      made = true;
    }
    told.notify_all();
  }
  void WaitMade() {
    std::unique_lock lock(mutex);
    told.wait(lock, [this] { return made; });
  }

  std::mutex mutex;
  std::condition_variable told;
  bool made = false;
  // The queue under the first worker's ring, when it got the thread: on the heap, it stays where
  // it is when that ring is moved to its worker (a pointer to the ring itself would not).
  const IoQueue* queue = nullptr;
};

// The worker's ring, set up as `asked`; with a submission thread, the first worker's (`first`)
// is made before the others' and lends them its thread.
std::optional<IoRing> MakeRing(const Worker& worker, const QueueOptions& asked, bool first,
                               SharedThread& shared) {
  const std::size_t blocks =
      worker.direction == Direction::Mixed ? 2 * worker.test.queue_depth : worker.test.queue_depth;
  const std::size_t size = blocks * worker.test.block_size;
  QueueOptions options = asked;
  if (!asked.submission_thread) {
    return std::optional<IoRing>(std::in_place, worker.test.queue_depth, worker.file.Descriptor(),
                                 worker.buffer, size, options);
  }
  if (first) {
    // Told also when making it fails, so that no other worker waits for good.
    struct Made {
      SharedThread& shared;
      ~Made() { shared.TellMade(); }
    } made{shared};
    std::optional<IoRing> ring(std::in_place, worker.test.queue_depth, worker.file.Descriptor(),
                               worker.buffer, size, options);
    if (ring->Facts().thread_refused == 0) shared.queue = ring->Shared();
    return ring;
  }
  shared.WaitMade();
  if (shared.queue == nullptr) {
    // The system gave the first worker no thread: the others go without one too.
    std::optional<IoRing> ring(std::in_place, worker.test.queue_depth, worker.file.Descriptor(),
                               worker.buffer, size, QueueOptions{.registered = asked.registered});
    return ring;
  }
  options.share_thread_of = shared.queue;
  return std::optional<IoRing>(std::in_place, worker.test.queue_depth, worker.file.Descriptor(),
                               worker.buffer, size, options);
}

// Sets up the worker's ring, waits until every worker of the pass is ready (the last to arrive
// takes the start time), then transfers until the deadline, unless the pass was `abandoned`
// meanwhile. A failure is kept for the caller.
void Work(Worker& worker, bool first, const ProfileSettings& settings, SharedThread& shared,
          StartLine& ready, const std::atomic<std::int64_t>& start,
          const std::atomic<bool>& abandoned, std::int64_t duration) {
  bool arrived = false;
  try {
    const unsigned depth = worker.test.queue_depth;
    std::optional<IoRing> ring;
    std::vector<IoRing::Completion> done;
    std::vector<std::int64_t> queued;
    std::unique_ptr<bool[]> writes;
    if (depth > 1) {
      ring = MakeRing(worker, settings.queue, first, shared);
      worker.rings = ring->Facts();
      done.resize(settings.batched ? depth : 1);
      queued.resize(depth);
      writes = std::make_unique<bool[]>(depth);
    }
    ready.ArriveAndWait();
    arrived = true;
    if (abandoned) return;
    const std::int64_t begin = start.load();
    if (ring) {
      TransferQueued(worker, *ring, done, queued, {writes.get(), depth}, begin, begin + duration);
    } else {
      TransferOneByOne(worker, begin, begin + duration);
    }
  } catch (...) {
    worker.error = std::current_exception();
    if (!arrived) ready.ArriveAndDrop();
  }
}

// Keeps in `into` every refusal of `from` (the first code of each kind), and an option as had
// only when both had it.
void MergeRingFacts(std::optional<RingFacts>& into, const std::optional<RingFacts>& from) {
  if (!from) return;
  if (!into) {
    into = from;
    return;
  }
  const auto keep = [](int& code, int other) {
    if (code == 0) code = other;
  };
  keep(into->queue.registration_refused, from->queue.registration_refused);
  into->queue.registered_file = into->queue.registered_file && from->queue.registered_file;
  into->queue.registered_buffer = into->queue.registered_buffer && from->queue.registered_buffer;
  keep(into->polled_refused, from->polled_refused);
  keep(into->thread_refused, from->thread_refused);
  into->queue.polled = into->queue.polled && from->queue.polled;
  into->queue.submission_thread = into->queue.submission_thread && from->queue.submission_thread;
}

// The blocks of one worker's share of the buffer.
std::size_t ShareBlocks(const ProfileTest& test, Direction direction) {
  return std::size_t{test.queue_depth} * (direction == Direction::Mixed ? 2 : 1);
}

// One pass, with the rings set up as the settings ask; what they were set up with is merged
// into `rings`.
PassFigures RunPass(const IoFile& file, const ProfileTest& test, Direction direction,
                    unsigned char* buffer, std::uint64_t blocks, std::uint64_t key,
                    std::int64_t duration, const ProfileSettings& settings,
                    std::optional<RingFacts>& rings) {
  std::atomic<std::int64_t> start{0};
  StartLine ready(test.threads, start);
  SharedThread shared;
  const std::size_t share = ShareBlocks(test, direction) * test.block_size;
  std::vector<Worker> workers;
  workers.reserve(test.threads);
  for (unsigned i = 0; i < test.threads; ++i) {
    workers.push_back(Worker{file, test, direction, buffer + i * share,
                             BlockOrder(blocks, test.random, key, i, test.threads),
                             settings.stop});
  }
  std::atomic<bool> abandoned{false};
  const auto work = [&](Worker& worker) {
    Work(worker, &worker == &workers.front(), settings, shared, ready, start, abandoned, duration);
  };
  if (test.threads == 1) {
    work(workers[0]);
  } else {
    std::vector<std::jthread> threads;
    try {
      for (Worker& worker : workers) {
        threads.emplace_back([&, worker = &worker] { work(*worker); });
      }
    } catch (const std::system_error& error) {
      // The threads started are let through the start line to end at once.
      const std::size_t started = threads.size();
      abandoned = true;
      for (std::size_t i = started; i < workers.size(); ++i) ready.ArriveAndDrop();
      threads.clear();
      ThrowThreadRefused(started + 1, test.threads, error.code().value());
    }
  }
  PassFigures pass;
  if (direction == Direction::Mixed) pass.parts.resize(2);
  std::int64_t finish = 0;
  for (const Worker& worker : workers) {
    if (worker.error) std::rethrow_exception(worker.error);
    pass.transfers += worker.transfers;
    pass.latency.Merge(worker.latency);
    for (std::size_t part = 0; part < pass.parts.size(); ++part) {
      pass.parts[part].transfers += worker.part_transfers[part];
      pass.parts[part].latency.Merge(worker.part_latency[part]);
    }
    finish = std::max(finish, worker.finish);
    MergeRingFacts(rings, worker.rings);
  }
  pass.nanoseconds = finish - start.load();
  pass.bytes = pass.transfers * test.block_size;
  for (PassFigures& part : pass.parts) {
    part.nanoseconds = pass.nanoseconds;
    part.bytes = part.transfers * test.block_size;
  }
  return pass;
}

// Whether the drive completes polled transfers: one read of the file's first block into the
// buffer on a polled ring of its own, before anything is timed. 0 when it does, else the system's
// code: a refused ring's, or the read's (a drive without polled queues fails it, EOPNOTSUPP);
// any other failure of the read raises.
int PolledRefusal(const IoFile& file, const ProfileTest& test, const QueueOptions& asked,
                  unsigned char* buffer) {
  IoRing ring(1, file.Descriptor(), buffer, test.block_size,
              {.registered = asked.registered, .polled = true});
  if (ring.Facts().polled_refused != 0) return ring.Facts().polled_refused;
  ring.Queue(false, buffer, test.block_size, 0, 0);
  IoRing::Completion completion;
  ring.Wait(&completion, 1);
  if (completion.result == -EOPNOTSUPP) return EOPNOTSUPP;
  if (completion.result != static_cast<std::int32_t>(test.block_size)) {
    ThrowTransferError(false, file.Name(), completion.result);
  }
  return 0;
}

}  // namespace

double PassFigures::MegabytesPerSecond() const {
  return nanoseconds <= 0 ? 0 : static_cast<double>(bytes) * 1e9 / nanoseconds / kMegabyte;
}

double PassFigures::Iops() const {
  return nanoseconds <= 0 ? 0 : static_cast<double>(transfers) * 1e9 / nanoseconds;
}

LatencyHistogram TestFigures::Latency() const {
  LatencyHistogram all;
  for (const PassFigures& pass : passes) all.Merge(pass.latency);
  return all;
}

TestFigures TestFigures::Part(Direction part) const {
  TestFigures figures{test, part, {}, huge_pages, rings};
  for (const PassFigures& pass : passes) {
    figures.passes.push_back(pass.parts.at(part == Direction::Write ? 1 : 0));
  }
  return figures;
}

TestFigures RunProfileTest(const IoFile& file, const ProfileTest& test, Direction direction,
                           const ProfileSettings& settings) {
  const std::uint64_t blocks = static_cast<std::uint64_t>(file.Size()) / test.block_size;
  if (blocks == 0) {
    throw EReadError(FileErrorText("Cannot read", file.Name(),
                                   "It is smaller than one block of " +
                                       std::to_string(test.block_size) + " bytes"));
  }
  const bool writes = direction != Direction::Read;
  const std::size_t size =
      std::size_t{test.threads} * ShareBlocks(test, direction) * test.block_size;
  IoBuffer buffer(size);
  TestFigures figures{test, direction, {}, buffer.HugePages(), {}};
  // Polled completions only where the drive gives them, tried before any data is filled in.
  ProfileSettings used = settings;
  int polled_refused = 0;
  if (test.queue_depth > 1 && used.queue.polled) {
    polled_refused = PolledRefusal(file, test, used.queue, buffer.Data());
    used.queue.polled = polled_refused == 0;
  }
  // Each pass its own data and its own order of blocks.
  RandomBytes random;
  std::uint64_t seed = static_cast<std::uint64_t>(Now());
  const auto pass = [&](std::int64_t duration) {
    // A signal ends the profile between passes, never inside a timed one.
    RaiseIfInterrupted();
    if (writes) FillWrittenData(settings.data, random, buffer.Data(), size);
    PassFigures figures_of_pass = RunPass(file, test, direction, buffer.Data(), blocks,
                                          SplitMix64(seed), duration, used, figures.rings);
    // A pass cut short by a stop request is no pass.
    if (settings.stop != nullptr) settings.stop->RaiseIfRequested();
    return figures_of_pass;
  };
  if (settings.ramp_nanos > 0) pass(settings.ramp_nanos);
  for (int i = 0; i < settings.passes; ++i) {
    if (settings.pass_starting) settings.pass_starting(test, direction, i + 1);
    figures.passes.push_back(pass(settings.duration_nanos));
  }
  if (figures.rings && polled_refused != 0) figures.rings->polled_refused = polled_refused;
  return figures;
}

}  // namespace korvex
