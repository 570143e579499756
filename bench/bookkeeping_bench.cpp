// What a pass costs outside its timed span, in the console host: the rate, the pass line's text
// and its append to standard output (sent to /dev/null here), measured whole through RunPhase
// with a pass that does no file work, and piece by piece.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "cli/host/ConsoleHost.h"
#include "cli/options/CliOptions.h"
#include "engine/Phase.h"
#include "engine/ResultLines.h"
#include "engine/Run.h"
#include "engine/RunOptions.h"
#include "engine/RunStorage.h"
#include "helpers/HelperVarnask.h"
#include "platform/os/Counter.h"
#include "platform/values/FloatMath.h"
#include "tests/support/TempDir.h"

namespace korvex {
namespace {

// Standard output goes to /dev/null while it lives, so the console host writes as it does in a
// run whose output is redirected; the benchmark's own report is written after it is gone.
class StdoutToDevNull {
 public:
  StdoutToDevNull() : saved_(dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  ~StdoutToDevNull() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }
  StdoutToDevNull(const StdoutToDevNull&) = delete;
  StdoutToDevNull& operator=(const StdoutToDevNull&) = delete;

 private:
  int saved_;
};

// A test file of a size a run would rate, in a folder of its own.
struct TestFileFixture {
  test::TempDir dir;
  std::string test_file = dir.File("test.bin");
  std::string temp_file = dir.File("write_test.tmp");
  TestFileFixture() { test::WriteFile(test_file, std::string(1 << 20, 'x')); }
};

// The pass's file work left out: it only waits for the counter to move, so the pass time is
// never 0.
PassResult NoFileWork(Run&, TempFile&) {
  const std::int64_t start = QueryPerformanceCounter();
  while (QueryPerformanceCounter() == start) {
  }
  return PassResult::Done;
}

const Phase kBookkeepingOnly{.method = PhaseMethod::Stream,
                             .kind = PhaseKind::Read,
                             .pump_after_pass = true,
                             .work = NoFileWork};

// One phase of state.range(0) passes in the console host: per pass the counter readings, the
// time, the test file's size by name, the rate, the pass line and its append; per phase the
// average and its line. "per_pass" is the whole divided by the passes.
void BM_PhaseBookkeeping(benchmark::State& state) {
  const auto passes = static_cast<std::int32_t>(state.range(0));
  TestFileFixture files;
  CliOptions options;
  ConsoleHost host(options, nullptr);
  RunStorage storage(4096, passes);
  const RunOptions run_options;
  Run run{.host = host,
          .test_file = files.test_file,
          .temp_file = files.temp_file,
          .storage = storage,
          .options = run_options};
  {
    const StdoutToDevNull quiet;
    for (auto _ : state) RunPhase(run, kBookkeepingOnly);
  }
  state.counters["per_pass"] = benchmark::Counter(
      static_cast<double>(passes),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PhaseBookkeeping)->Arg(1)->Arg(10)->Arg(100);

// The pieces, one at a time.
void BM_RateOfPass(benchmark::State& state) {
  TestFileFixture files;
  std::int64_t stop = 123456789;
  for (auto _ : state) {
    const long double time =
        Divide(static_cast<long double>(++stop - 1000), static_cast<long double>(1000000000)) * 1000;
    const long double size = static_cast<long double>(FileSizeByName(files.test_file));
    benchmark::DoNotOptimize(Divide(Divide(size, time), 1000));
  }
}
BENCHMARK(BM_RateOfPass);

void BM_PassLineText(benchmark::State& state) {
  long double rate = 8765.4321L;
  for (auto _ : state) {
    benchmark::DoNotOptimize(PassLine("TFileStream read-write ", 7, 123.456L, rate));
    rate += 0.5L;
  }
}
BENCHMARK(BM_PassLineText);

void BM_ConsoleAppend(benchmark::State& state) {
  CliOptions options;
  ConsoleHost host(options, nullptr);
  const std::string line = "TFileStream read-write 7: 00.00:00.12 (8765.00MB/s)";
  const StdoutToDevNull quiet;
  for (auto _ : state) host.AppendLine(line);
}
BENCHMARK(BM_ConsoleAppend);

}  // namespace
}  // namespace korvex
