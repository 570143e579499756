// One profile test in one direction: time-bounded passes of block transfers on one file, with
// io_uring for queue depths above 1 (plain pread and pwrite at depth 1) and a thread per worker.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/StopRequest.h"
#include "engine/profile/LatencyHistogram.h"
#include "engine/profile/ProfileTests.h"
#include "platform/linux/IoFile.h"

namespace korvex {

enum class Direction { Read, Write };

struct ProfileSettings {
  std::int64_t duration_nanos = 5'000'000'000;  // per pass
  int passes = 5;
  // Ends the run within a transfer once requested (the pass under way is dropped); none for a
  // run that only a signal ends.
  const StopRequest* stop = nullptr;
  // Told before each pass (counted from 1), outside the timed spans.
  std::function<void(const ProfileTest& test, Direction direction, int pass)> pass_starting{};
};

struct PassFigures {
  std::int64_t transfers = 0;  // finished transfers, each of the test's block size
  std::int64_t bytes = 0;
  std::int64_t nanoseconds = 0;  // from the start of the pass to its last transfer's end
  LatencyHistogram latency;

  double MegabytesPerSecond() const;  // of 1,000,000 bytes
  double Iops() const;
};

struct TestFigures {
  ProfileTest test;
  Direction direction;
  std::vector<PassFigures> passes;
  bool huge_pages = false;  // the buffers are in huge pages

  LatencyHistogram Latency() const;  // of every pass
};

// Runs the test's passes on the file, which must hold at least one block. A write test writes
// over the file's blocks in place, with new random bytes every pass, and never changes its size.
// Failures raise the platform's errors (EReadError, EWriteError naming the file), a signal
// EInterrupted between passes and a stop request EInterrupted "Stopped".
TestFigures RunProfileTest(const IoFile& file, const ProfileTest& test, Direction direction,
                           const ProfileSettings& settings);

}  // namespace korvex
