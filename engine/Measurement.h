// The figures behind a pass line and an average line, for hosts that report them in a form of
// their own (RunHost::PassMeasured and RunHost::PhaseAveraged).
#pragma once

#include <cstdint>
#include <optional>

namespace korvex {

struct Phase;

struct PassMeasurement {
  const Phase* phase;         // the phase measured, one of engine/Phases.h's
  std::int32_t buffer_size;   // bytes
  int pass;                   // 1-based
  std::int64_t bytes;         // the rate basis: the size of the file the pass is rated on
  std::int64_t ticks;         // stop count minus start count
  std::int64_t frequency;     // counts per second
  long double milliseconds;   // the pass time, before the line rounds it
  long double rate;           // MB/s of 1,000,000 bytes, as the line shows it
  // For a pass that reads the test file: the fraction of it that the page cache held just
  // before the pass (after an uncached run's drop), measured outside the timed span.
  std::optional<double> test_file_cached;
};

struct PhaseAverage {
  const Phase* phase;  // the phase averaged
  std::int32_t buffer_size;
  long double milliseconds;  // the mean of the pass times
  long double rate;          // the mean of the pass rates, MB/s
};

}  // namespace korvex
