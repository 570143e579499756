/*
 * Runs the passes of one phase and hands their results to the host. RunPhase times phase.work
 * between two counter readings, turns the ticks into milliseconds and a rate, and stores both in
 * run.storage at index pass - 1. After the last pass, AddAverage reads the same slots back, so it
 * depends on each of them having been filled.
 */
#include "engine/Phase.h"

#include <cstdint>

#include "engine/BenchmarkRun.h"
#include "engine/ResultLines.h"
#include "engine/Uncached.h"
#include "helpers/HelperVarnask.h"
#include "platform/files/PageCache.h"
#include "platform/os/Counter.h"
#include "platform/os/Interruption.h"
#include "platform/values/FloatMath.h"

namespace korvex {
namespace {

// Averages the pass rates themselves rather than dividing total bytes by total time: equal-sized
// passes at 100 and 300 MB/s give 200, not 150.
void AddAverage(Run& run, const Phase& phase) {
  const std::int32_t passes = run.storage.Passes();
  long double time_sum = 0;
  long double rate_sum = 0;
  for (std::int32_t i = 0; i < passes; ++i) {
    time_sum += run.storage.Times()[i];
    rate_sum += run.storage.Rates()[i];
  }
  const long double average_time = Divide(time_sum, passes);
  const long double average_rate = Divide(rate_sum, passes);
  run.host.AppendLine(AverageLine(AverageLabel(phase), average_time, average_rate));
  run.host.PhaseAveraged({&phase, run.storage.BufferSize(), average_time, average_rate});
  run.host.ProcessMessages();
}

}  // namespace

bool RunPhase(Run& run, const Phase& phase) {
  const std::int32_t passes = run.storage.Passes();
  const std::string& basis = WritesTempFile(phase) ? run.temp_file : run.test_file;
  const std::string pass_label = PassLabel(phase);
  for (std::int32_t pass = 1; pass <= passes; ++pass) {
    RaiseIfInterrupted();
    run.host.PassStarting(phase, run.storage.BufferSize(), pass, passes);
    TempFile temp(run.temp_file);
    // The drop comes before the residency measurement, so the fraction shows what the drop left
    // cached; both stay ahead of the start count to keep their cost out of the pass time.
    if (run.options.uncached && ReadsTestFile(phase)) DropFromPageCache(run.test_file);
    const std::optional<double> cached =
        run.options.measure_residency && ReadsTestFile(phase) ? CachedFraction(run.test_file)
                                                              : std::nullopt;

    const std::int64_t frequency = QueryPerformanceFrequency();
    const std::int64_t start = QueryPerformanceCounter();
    if (phase.work(run, temp) == PassResult::OpenFailed) {
      run.host.AppendLine(kBlockOpenFailedLine);
      return false;
    }
    const std::int64_t stop = QueryPerformanceCounter();

    const long double time =
        Divide(static_cast<long double>(stop - start), static_cast<long double>(frequency)) * 1000;
    run.storage.Times()[pass - 1] = time;
    // Read after the work and before temp.Remove(), because in copy and write phases the basis is
    // the temp file.
    const std::int64_t bytes = FileSizeByName(basis);
    // Bytes per millisecond over 1000 is MB/s: 50,000,000 bytes in 250 ms give 200,000, then 200.
    const long double rate = Divide(Divide(static_cast<long double>(bytes), time), 1000);
    run.storage.Rates()[pass - 1] = rate;
    run.host.AppendLine(PassLine(pass_label, pass, time, rate));
    run.host.PassMeasured(
        {&phase, run.storage.BufferSize(), pass, bytes, stop - start, frequency, time, rate, cached});
    temp.Remove();
    if (phase.pump_after_pass) run.host.ProcessMessages();
  }
  // Catches a signal that came during the last pass, before an average is reported.
  RaiseIfInterrupted();
  AddAverage(run, phase);
  return true;
}

std::string PhaseName(const Phase& phase) {
  const char* method = phase.method == PhaseMethod::Stream ? "TFileStream" : "AssignFile()";
  const char* kind = phase.kind == PhaseKind::Read   ? "read"
                     : phase.kind == PhaseKind::Copy ? "read-write"
                                                     : "write";
  return std::string(method) + " " + kind;
}

std::string PassLabel(const Phase& phase) { return PhaseName(phase) + " "; }

std::string AverageLabel(const Phase& phase) { return PhaseName(phase) + " average: "; }

}  // namespace korvex
