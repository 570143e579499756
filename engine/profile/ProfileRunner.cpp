#include "engine/profile/ProfileRunner.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <exception>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "engine/profile/BlockOrder.h"
#include "platform/errors/Exceptions.h"
#include "platform/linux/IoBuffer.h"
#include "platform/linux/IoRing.h"
#include "platform/os/Env.h"
#include "platform/os/Interruption.h"
#include "platform/os/SystemError.h"
#include "platform/values/RandomBytes.h"
#include "platform/values/SplitMix.h"
#include "platform/values/Units.h"

namespace korvex {
namespace {


std::int64_t Now() { return Env::Current().NowNanos(); }

// One thread's share of a pass: its own part of the buffer, its own ring, its own figures.
struct Worker {
  const IoFile& file;
  const ProfileTest& test;
  bool write;
  unsigned char* buffer;  // queue depth blocks
  BlockOrder order;
  const StopRequest* stop;  // none when only the deadline ends the pass
  LatencyHistogram latency{};
  std::int64_t transfers = 0;
  std::int64_t finish = 0;
  std::exception_ptr error{};

  std::int64_t NextOffset() {
    return static_cast<std::int64_t>(order.Next()) * test.block_size;
  }
  bool Stopped() const { return stop != nullptr && stop->Requested(); }
};

// Depth 1: one pread or pwrite after the other, each timed from the end of the one before.
void TransferOneByOne(Worker& worker, std::int64_t start, std::int64_t deadline) {
  const std::uint32_t size = worker.test.block_size;
  std::int64_t begun = start;
  while (begun < deadline && !worker.Stopped()) {
    const std::int64_t offset = worker.NextOffset();
    if (worker.write) {
      worker.file.WriteAt(worker.buffer, size, offset);
    } else {
      worker.file.ReadAt(worker.buffer, size, offset);
    }
    const std::int64_t now = Now();
    worker.latency.Record(static_cast<std::uint64_t>(now - begun));
    ++worker.transfers;
    begun = now;
  }
  worker.finish = begun;
}

// Deeper queues: every block of the worker's buffer in flight until the deadline, then the
// rest drained. Each completion is taken on its own and its block queued again at once; the next
// Wait hands that refill to the kernel before it looks for a completion (and sleeps in the same
// call when none has finished), so a transfer costs one system call and the queue stays at its
// depth: the drive never waits on a whole reaped batch being turned around (fio keeps its depth
// the same way). A transfer's latency runs from its queueing, just before the call that hands it
// over (the moment the completion before it in its slot was seen), to the moment its own
// completion was seen, as fio's does: one clock reading per transfer. `queued`, each slot's
// queueing time, is made before the pass begins.
void TransferQueued(Worker& worker, IoRing& ring, std::span<std::int64_t> queued,
                    std::int64_t start, std::int64_t deadline) {
  const unsigned depth = worker.test.queue_depth;
  const std::uint32_t size = worker.test.block_size;
  std::ranges::fill(queued, start);
  const auto queue = [&](std::uint32_t slot) {
    ring.Queue(worker.write, worker.buffer + std::size_t{slot} * size, size, worker.NextOffset(),
               slot);
  };
  for (unsigned slot = 0; slot < depth; ++slot) queue(slot);
  unsigned in_flight = depth;
  std::int64_t now = start;
  while (in_flight > 0) {
    IoRing::Completion completion;
    ring.Wait(&completion, 1);
    now = Now();
    if (completion.result != static_cast<std::int32_t>(size)) {
      ThrowTransferError(worker.write, worker.file.Name(), completion.result);
    }
    worker.latency.Record(static_cast<std::uint64_t>(now - queued[completion.tag]));
    ++worker.transfers;
    if (now < deadline && !worker.Stopped()) {
      queue(completion.tag);
      queued[completion.tag] = now;
    } else {
      --in_flight;
    }
  }
  worker.finish = now;
}

// Sets up the worker's ring, waits until every worker of the pass is ready (the last to arrive
// takes the start time), then transfers until the deadline. A failure is kept for the caller.
template <typename Barrier>
void Work(Worker& worker, Barrier& ready, const std::atomic<std::int64_t>& start,
          std::int64_t duration) {
  bool arrived = false;
  try {
    const unsigned depth = worker.test.queue_depth;
    std::optional<IoRing> ring;
    std::vector<std::int64_t> queued;
    if (depth > 1) {
      ring.emplace(depth, worker.file.Descriptor(), worker.buffer,
                   std::size_t{depth} * worker.test.block_size);
      queued.resize(depth);
    }
    ready.arrive_and_wait();
    arrived = true;
    const std::int64_t begin = start.load();
    if (ring) {
      TransferQueued(worker, *ring, queued, begin, begin + duration);
    } else {
      TransferOneByOne(worker, begin, begin + duration);
    }
  } catch (...) {
    worker.error = std::current_exception();
    if (!arrived) ready.arrive_and_drop();
  }
}

PassFigures RunPass(const IoFile& file, const ProfileTest& test, bool write,
                    unsigned char* buffer, std::uint64_t blocks, std::uint64_t key,
                    std::int64_t duration, const StopRequest* stop) {
  std::atomic<std::int64_t> start{0};
  const auto take_start = [&start]() noexcept { start = Now(); };
  std::barrier ready(static_cast<std::ptrdiff_t>(test.threads), take_start);
  const std::size_t share = std::size_t{test.queue_depth} * test.block_size;
  std::vector<Worker> workers;
  workers.reserve(test.threads);
  for (unsigned i = 0; i < test.threads; ++i) {
    workers.push_back(Worker{file, test, write, buffer + i * share,
                             BlockOrder(blocks, test.random, key, i, test.threads), stop});
  }
  if (test.threads == 1) {
    Work(workers[0], ready, start, duration);
  } else {
    std::vector<std::jthread> threads;
    for (Worker& worker : workers) {
      threads.emplace_back([&, worker = &worker] { Work(*worker, ready, start, duration); });
    }
  }
  PassFigures pass;
  std::int64_t finish = 0;
  for (const Worker& worker : workers) {
    if (worker.error) std::rethrow_exception(worker.error);
    pass.transfers += worker.transfers;
    pass.latency.Merge(worker.latency);
    finish = std::max(finish, worker.finish);
  }
  pass.bytes = pass.transfers * test.block_size;
  pass.nanoseconds = finish - start.load();
  return pass;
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

TestFigures RunProfileTest(const IoFile& file, const ProfileTest& test, Direction direction,
                           const ProfileSettings& settings) {
  const std::uint64_t blocks = static_cast<std::uint64_t>(file.Size()) / test.block_size;
  if (blocks == 0) {
    throw EReadError(FileErrorText("Cannot read", file.Name(),
                                   "It is smaller than one block of " +
                                       std::to_string(test.block_size) + " bytes"));
  }
  const bool write = direction == Direction::Write;
  const std::size_t size = std::size_t{test.threads} * test.queue_depth * test.block_size;
  IoBuffer buffer(size);
  TestFigures figures{test, direction, {}, buffer.HugePages()};
  // Each pass its own data and its own order of blocks.
  RandomBytes random;
  std::uint64_t seed = static_cast<std::uint64_t>(Now());
  for (int pass = 0; pass < settings.passes; ++pass) {
    // A signal ends the profile between passes, never inside a timed one.
    RaiseIfInterrupted();
    if (settings.pass_starting) settings.pass_starting(test, direction, pass + 1);
    if (write) random.Fill(buffer.Data(), size);
    PassFigures figures_of_pass = RunPass(file, test, write, buffer.Data(), blocks,
                                          SplitMix64(seed), settings.duration_nanos, settings.stop);
    // A pass cut short by a stop request is no pass.
    if (settings.stop != nullptr) settings.stop->RaiseIfRequested();
    figures.passes.push_back(figures_of_pass);
  }
  return figures;
}

}  // namespace korvex
