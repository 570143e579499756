#include "engine/Phase.h"

#include <cstdint>

#include "engine/BenchmarkRun.h"
#include "engine/ResultLines.h"
#include "engine/Uncached.h"
#include "helpers/HelperVarnask.h"
#include "platform/Counter.h"
#include "platform/FloatMath.h"

namespace korvex {
namespace {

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
  run.host.AppendLine(AverageLine(phase.average_label, average_time, average_rate));
  run.host.PhaseAveraged({phase.pass_label, run.storage.BufferSize(), average_time, average_rate});
  run.host.ProcessMessages();
}

}  // namespace

bool RunPhase(Run& run, const Phase& phase) {
  const std::int32_t passes = run.storage.Passes();
  const std::string& basis = phase.writes_temp_file ? run.temp_file : run.test_file;
  for (std::int32_t pass = 1; pass <= passes; ++pass) {
    run.host.PassStarting(phase.pass_label, pass, passes);
    TempFile temp(run.temp_file);
    if (run.options.uncached && phase.reads_test_file) DropFromPageCache(run.test_file);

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
    const std::int64_t bytes = FileSizeByName(basis);
    const long double rate = Divide(Divide(static_cast<long double>(bytes), time), 1000);
    run.storage.Rates()[pass - 1] = rate;
    run.host.AppendLine(PassLine(phase.pass_label, pass, time, rate));
    run.host.PassMeasured({phase.pass_label, run.storage.BufferSize(), pass, bytes, stop - start,
                           frequency, time, rate});
    temp.Remove();
    if (phase.pump_after_pass) run.host.ProcessMessages();
  }
  AddAverage(run, phase);
  return true;
}

std::string PhaseName(const char* pass_label) {
  std::string name = pass_label;
  if (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

}  // namespace korvex
