#include "cli/modes/Run.h"

#include <optional>

#include "cli/host/ConsoleHost.h"
#include "cli/host/ExitStatus.h"
#include "cli/host/StandardOutput.h"
#include "cli/host/TestFileMaking.h"
#include "cli/modes/OutputNames.h"
#include "cli/modes/Sweep.h"
#include "cli/options/CliOptions.h"
#include "cli/options/OptionTable.h"
#include "cli/reports/CsvReport.h"
#include "cli/reports/RunOutput.h"
#include "engine/BenchmarkRun.h"
#include "engine/DataNotes.h"
#include "engine/TempFileName.h"
#include "engine/results/RunRecorder.h"
#include "platform/os/Interruption.h"

namespace korvex {
namespace {

constexpr const char* kUncachedNote =
    "Uncached: page cache dropped before each read pass, writes flushed to the drive";

// The run as the options ask for it. How much of the test file is in the page cache is measured
// before each read pass only where the run's document is kept (JSON output, the history).
RunOptions RunOptionsOf(const CliOptions& options) {
  return {options.uncached, options.format == OutputFormat::Json || !options.history.empty()};
}

// The inputs of the run as the command line gives them, for its results.
RunInputs InputsOf(const CliOptions& options) {
  RunInputs inputs{.test_file = options.test_file,
                   .temp_file = TempFileName(options.temp_path),
                   .buffer_size = options.buffer_size,
                   .passes = options.passes,
                   .raw_size = options.raw_size,
                   .write_test = options.write_test,
                   .uncached = options.uncached,
                   .sweep = std::nullopt,
                   .chart = options.chart};
  if (options.sweep) {
    inputs.sweep = SweepInputs{options.sweep->from, options.sweep->to, options.all_methods};
  }
  return inputs;
}

}  // namespace

int RunBenchmarkCli(const std::vector<std::string>& arguments) {
  std::string error;
  const auto options = ParseCliOptions(arguments, error);
  const auto usage_exit = UsageExit(options, error, "korvex-cli", CliUsage());
  if (usage_exit) return *usage_exit;
  CliOptions run_options = *options;  // with the made test file's name, when one is made
  RunRecorder recorder(InputsOf(run_options));
  ConsoleHost host(run_options, &recorder);
  std::optional<MadeTestFile> made;  // removed on every way out of this function
  int exit_code = kExitDone;
  try {
    // CSV's rows go out as each pass ends (ConsoleHost), after this header.
    if (run_options.format == OutputFormat::Csv) WriteOutput(CsvHeader());
    RefuseOutputNames(run_options);
    if (run_options.make_test_file) {
      MakeTestFile(made, run_options, host);
      recorder.TestFileIs(run_options.test_file);
    }
    const DataNotes notes = NotesForRun({run_options.test_file, run_options.temp_path,
                                         run_options.write_test, run_options.uncached});
    for (const std::string& note : notes.lines) host.Note(note);
    if (run_options.uncached && !notes.uncached_reaches_no_drive) host.AppendLine(kUncachedNote);
    const RunEnd end =
        run_options.sweep ? RunSweep(host, run_options, RunOptionsOf(run_options))
                          : TestFile(host, run_options.test_file,
                                     TempFileName(run_options.temp_path),
                                     RunOptionsOf(run_options));
    // A signal at the very end still counts: the user asked for the run to stop.
    RaiseIfInterrupted();
    recorder.Ended(end);
    if (end == RunEnd::BlockOpenFailed) exit_code = kExitBlockOpenFailed;
  } catch (...) {
    host.ClearProgress();
    const ExitStatus status = ShowFailure();
    if (status.output_failed) return status.code;
    recorder.Failed(status.failure);
    exit_code = status.code;
  }
  host.ClearProgress();
  try {
    return FinishRun(run_options, recorder.Results(), exit_code);
  } catch (...) {
    return ShowFailure().code;
  }
}

}  // namespace korvex
