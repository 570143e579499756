// A run's or sweep's results as the engine hands them to every report: the inputs as the front
// end was given them, the facts of where it ran, the notes said before it, every phase as far as
// it got, and how it failed, if it did. The text summary, the JSON document, the CSV rows and the
// history all are made from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/RateStatistics.h"
#include "engine/results/RunFacts.h"

namespace korvex {

// The buffer sizes of a sweep and whether it measures the stream method too.
struct SweepInputs {
  std::int32_t from;
  std::int32_t to;
  bool all_methods;
};

// The box texts verbatim, and the run's switches.
struct RunInputs {
  std::string test_file;
  std::string temp_file;    // the temp file's name, as the temp path makes it
  std::string buffer_size;  // a sweep has none of its own
  std::string passes;
  std::string raw_size;
  bool write_test = true;
  bool uncached = false;
  std::optional<SweepInputs> sweep;
  std::string chart;  // the SVG file a sweep draws its chart in; empty for none
};

// One phase at one buffer size: its passes and their average, in the units reports give.
struct PhaseResults {
  struct Pass {
    int pass;  // 1-based
    std::int64_t bytes;
    std::int64_t nanoseconds;
    double mb_per_s;   // of 1,000,000 bytes
    double mib_per_s;  // of 1,048,576 bytes
    // The fraction of the test file in the page cache just before a pass that reads it, where
    // the run measures it.
    std::optional<double> test_file_cached;
    // In a run with a start time: the pass's span in ns from that time, by the wall clock.
    std::optional<std::int64_t> start_ns = std::nullopt;
    std::optional<std::int64_t> end_ns = std::nullopt;
  };
  struct Average {
    double milliseconds;  // the mean of the pass times
    double mb_per_s;      // the mean of the pass rates
    double mib_per_s;
  };

  std::string label;  // the phase's name: "TFileStream read"
  std::int64_t buffer_size;
  std::vector<Pass> passes;
  std::optional<Average> average;  // none when the run ended inside the phase

  // What the MB/s of its passes say; none without passes.
  std::optional<RateStatistics> Statistics() const;
};

// When a run told to start at a moment (to start together with runs elsewhere) started and ended,
// by the wall clock, in ns since the Unix epoch.
struct RunSchedule {
  std::int64_t start_at;
  std::int64_t started;  // at start_at, or later when the run got there late
  std::optional<std::int64_t> ended;  // none until it ends
};

struct RunResults {
  RunInputs inputs;
  RunFacts facts;
  std::vector<std::string> notes;
  std::vector<PhaseResults> phases;
  std::string error;  // the failure's text as shown; empty when the run went well
  std::string cause;  // the system's text for its cause; empty when there is none
  std::optional<RunSchedule> schedule = std::nullopt;  // none for a run without a start time
};

}  // namespace korvex
