// One profile test in one direction: time-bounded passes of block transfers on one file, with
// io_uring for queue depths above 1 (plain pread and pwrite at depth 1) and a thread per worker.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/StopRequest.h"
#include "engine/profile/LatencyHistogram.h"
#include "engine/profile/ProfileTests.h"
#include "engine/profile/WrittenData.h"
#include "platform/files/IoFile.h"
#include "platform/files/IoRing.h"

namespace korvex {

// A phase's transfers: reads, writes, or both interleaved (a mixed test's one phase).
enum class Direction { Read, Write, Mixed };

struct ProfileSettings {
  std::int64_t duration_nanos = 5'000'000'000;  // per pass
  int passes = 5;
  // Ends the run within a transfer once requested (the pass under way is dropped); none for a
  // run that only a signal ends.
  const StopRequest* stop = nullptr;
  // Told before each pass (counted from 1), outside the timed spans.
  std::function<void(const ProfileTest& test, Direction direction, int pass)> pass_starting{};
  std::int64_t ramp_nanos = 0;  // an unmeasured pass of this length before the first
  WrittenData data{};           // what writes put in the file
  // How the rings of tests deeper than 1 are set up. A submission thread is one for all the
  // workers of a pass; polled completions are tried with one read before the pass, and a
  // system that refuses either gives plain rings (TestFigures::rings names the refusal).
  QueueOptions queue{};
  // Every completion a wait finds is refilled, and the refills handed over by the next wait
  // together, instead of one completion taken per wait.
  bool batched = false;
};

struct PassFigures {
  std::int64_t transfers = 0;  // finished transfers, each of the test's block size
  std::int64_t bytes = 0;
  std::int64_t nanoseconds = 0;  // from the start of the pass to its last transfer's end
  LatencyHistogram latency;
  // A mixed pass's reads and its writes, in that order, over the same time; else empty.
  std::vector<PassFigures> parts;

  double MegabytesPerSecond() const;  // of 1,000,000 bytes
  double Iops() const;
};

struct TestFigures {
  ProfileTest test;
  Direction direction;
  std::vector<PassFigures> passes;
  bool huge_pages = false;  // the buffers are in huge pages
  // What the rings were set up with, over every worker and pass (a refusal by any counts); none
  // at depth 1, which needs no ring.
  std::optional<RingFacts> rings{};

  LatencyHistogram Latency() const;  // of every pass
  // A mixed test's reads (Direction::Read) or writes alone, as a phase of their own.
  TestFigures Part(Direction part) const;
};

// Runs the test's passes on the file, which must hold at least one block, in one direction; a
// mixed test (Direction::Mixed) makes exactly its read percent of every 100 transfers a thread
// issues reads, spread evenly, so every run interleaves them alike. Writes go over the file's
// blocks in place, with new data of the settings' kind every pass, and never change its size.
// Failures raise the platform's errors (EReadError, EWriteError naming the file), a signal
// EInterrupted between passes and a stop request EInterrupted "Stopped".
TestFigures RunProfileTest(const IoFile& file, const ProfileTest& test, Direction direction,
                           const ProfileSettings& settings);

}  // namespace korvex
