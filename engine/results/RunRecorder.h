// Builds a run's or sweep's results (engine/results/RunResults.h) as it goes, from what the run
// hands its host: the facts of its files, the notes said before it, every pass and average, and
// how it ended. The front end's host passes it each measurement and note.
#pragma once

#include <chrono>
#include <string>

#include "engine/BenchmarkRun.h"
#include "engine/Measurement.h"
#include "engine/results/FailureText.h"
#include "engine/results/RunResults.h"

namespace korvex {

class RunRecorder {
 public:
  // The inputs as given, with the facts of their files gathered as they are now: before the
  // run's first pass.
  explicit RunRecorder(RunInputs inputs);

  // The run's test file is `name` from now on, one made for it that exists now: the inputs name
  // it and the facts are gathered again, with its file system and drive.
  void TestFileIs(const std::string& name);

  void AddNote(const std::string& note);

  // The run was told to start at `start_at` and starts now, `started` (both by the wall clock,
  // in ns since the Unix epoch): each pass from now on records its span from `start_at`, timed
  // by the steady clock from this moment on.
  void StartsAt(std::int64_t start_at, std::int64_t started);

  // A pass begins a phase of its own unless it continues the last one: the same phase at the
  // same buffer size, not yet averaged. An average ends the phase of the passes before it.
  void AddPass(const PassMeasurement& measurement);
  void AddAverage(const PhaseAverage& average);

  // How the run ended: a block-file open that failed makes the run's last line its error.
  void Ended(RunEnd end);
  // The failure that ended it, as DescribeFailure tells it.
  void Failed(FailureText failure);

  const RunResults& Results() const { return results_; }

 private:
  // The last phase when it is still open for the phase at the buffer size, else a new one.
  PhaseResults& OpenPhase(const Phase& phase, std::int32_t buffer_size);

  // Where the run is from start_at, in ns, by the steady clock since StartsAt.
  std::int64_t SinceStartAt() const;

  RunResults results_;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace korvex
