/*
 * Collects a run's measurements into one RunResults, converting each to the units the results are
 * kept in. Passes and averages both go through OpenPhase, which decides whether they join the last
 * phase or begin another. The schedule is optional: only after StartsAt do passes get start and
 * end offsets and the run an end time.
 */
#include "engine/results/RunRecorder.h"

#include <cmath>
#include <utility>

#include "engine/Phase.h"
#include "platform/values/Units.h"

namespace korvex {
namespace {

constexpr long double kNanosPerSecond = 1e9L;

PhaseResults::Pass PassOf(const PassMeasurement& measurement) {
  const long double seconds = static_cast<long double>(measurement.ticks) / measurement.frequency;
  return {measurement.pass,
          measurement.bytes,
          std::llround(seconds * kNanosPerSecond),
          static_cast<double>(measurement.rate),
          static_cast<double>(measurement.bytes / seconds / kMebibyte),
          measurement.test_file_cached};
}

PhaseResults::Average AverageOf(const PhaseAverage& average) {
  return {static_cast<double>(average.milliseconds), static_cast<double>(average.rate),
          static_cast<double>(average.rate * kMegabyte / kMebibyte)};
}

}  // namespace

RunRecorder::RunRecorder(RunInputs inputs) {
  results_.inputs = std::move(inputs);
  // Reads the stored inputs, since the parameter has been moved from.
  results_.facts = GatherRunFacts(results_.inputs.test_file, results_.inputs.temp_file);
}

void RunRecorder::TestFileIs(const std::string& name) {
  results_.inputs.test_file = name;
  // Gathers everything again, so the recorded start time also becomes that of this call.
  results_.facts = GatherRunFacts(name, results_.inputs.temp_file);
}

void RunRecorder::StartsAt(std::int64_t start_at, std::int64_t started) {
  results_.schedule = RunSchedule{start_at, started, std::nullopt};
  started_ = std::chrono::steady_clock::now();
}

// Needs the schedule StartsAt sets, so callers check it first. With start_at 1000, started 1200
// and 300 ns elapsed since, the result is 500.
std::int64_t RunRecorder::SinceStartAt() const {
  const auto elapsed = std::chrono::steady_clock::now() - started_;
  return results_.schedule->started - results_.schedule->start_at +
         std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
}

void RunRecorder::AddNote(const std::string& note) { results_.notes.push_back(note); }

PhaseResults& RunRecorder::OpenPhase(const Phase& phase, std::int32_t buffer_size) {
  std::vector<PhaseResults>& phases = results_.phases;
  const std::string label = PhaseName(phase);
  // An average closes its phase, so a later pass with the same label and buffer size still begins
  // a new one. The empty check must come first, as back() needs an element.
  if (phases.empty() || phases.back().average || phases.back().label != label ||
      phases.back().buffer_size != buffer_size) {
    phases.push_back({label, buffer_size, {}, std::nullopt});
  }
  return phases.back();
}

void RunRecorder::AddPass(const PassMeasurement& measurement) {
  PhaseResults::Pass pass = PassOf(measurement);
  if (results_.schedule) {
    // The pass has just ended: its span is the time measured up to now.
    pass.end_ns = SinceStartAt();
    // Worked backwards from the end: a pass ending at 500 that took 200 ns started at 300.
    pass.start_ns = *pass.end_ns - pass.nanoseconds;
  }
  OpenPhase(*measurement.phase, measurement.buffer_size).passes.push_back(pass);
}

void RunRecorder::AddAverage(const PhaseAverage& average) {
  OpenPhase(*average.phase, average.buffer_size).average = AverageOf(average);
}

void RunRecorder::Ended(RunEnd end) {
  // Equals the wall-clock start plus steady time elapsed, so a clock adjustment during the run
  // doesn't shift it.
  if (results_.schedule) results_.schedule->ended = results_.schedule->start_at + SinceStartAt();
  if (end == RunEnd::BlockOpenFailed) results_.error = kBlockOpenFailedLine;
}

void RunRecorder::Failed(FailureText failure) {
  if (results_.schedule) results_.schedule->ended = results_.schedule->start_at + SinceStartAt();
  results_.error = std::move(failure.error);
  results_.cause = std::move(failure.cause);
}

}  // namespace korvex
