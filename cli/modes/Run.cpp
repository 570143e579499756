#include "cli/modes/Run.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "cli/host/ConsoleHost.h"
#include "cli/host/ExitStatus.h"
#include "cli/host/RunOutput.h"
#include "cli/host/StandardOutput.h"
#include "cli/host/TestFileMaking.h"
#include "cli/modes/OutputNames.h"
#include "cli/modes/Sweep.h"
#include "cli/options/CliOptions.h"
#include "cli/options/OptionTable.h"
#include "engine/BenchmarkRun.h"
#include "engine/DataNotes.h"
#include "engine/TempFileName.h"
#include "engine/results/RunRecorder.h"
#include "platform/files/NameReservation.h"
#include "platform/os/Interruption.h"
#include "platform/values/IntConvert.h"
#include "platform/values/WallTime.h"
#include "reports/CsvReport.h"
#include "reports/TextTable.h"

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

// The text as one line of a note: a control character as \xHH, and past 64 bytes cut at a
// character's start with "..." after it.
std::string Shown(const std::string& text) {
  constexpr std::size_t kLongest = 64;
  std::size_t end = text.size();
  if (end > kLongest) {
    end = kLongest;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  }
  std::string shown;
  for (std::size_t i = 0; i < end; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte != 0x7f) {
      shown += text[i];
      continue;
    }
    constexpr char kDigits[] = "0123456789abcdef";
    shown += {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 0xf]};
  }
  return end < text.size() ? shown + "..." : shown;
}

// The note that a buffer-size text falls back to the default, as the window's box does without
// a word; none for a whole number.
std::optional<std::string> BufferSizeNote(const CliOptions& options) {
  std::int32_t value = 0;
  if (TryStrToInt(options.buffer_size, value)) return std::nullopt;
  return "Note: --buffer-size \"" + Shown(options.buffer_size) +
         "\" is not a 32-bit whole number: the run uses " + std::to_string(kDefaultBufferSize) +
         " bytes.";
}

// Waits until the wall clock reaches `start_at`, looking for an interruption every 20 ms, and
// tells the recorder when the run starts (late when it got here after start_at).
void WaitForStart(std::int64_t start_at, ConsoleHost& host, RunRecorder& recorder) {
  constexpr std::int64_t kLookEveryNs = 20'000'000;
  std::int64_t now = WallClockNs();
  if (now < start_at) {
    host.Notice("Starting at " + WallTimeText(start_at) + " (in " +
                FixedText(static_cast<double>(start_at - now) / 1e9, 1) + " s)");
  }
  for (; now < start_at; now = WallClockNs()) {
    RaiseIfInterrupted();
    std::this_thread::sleep_for(std::chrono::nanoseconds(std::min(start_at - now, kLookEveryNs)));
  }
  RaiseIfInterrupted();
  recorder.StartsAt(start_at, now);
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
    if (const auto note = BufferSizeNote(run_options)) host.Note(*note);
    // The temp file's name is this run's from its start, before a test file is made, to its
    // end: a second run on the same temp path is refused before it measures anything. (The
    // engine reserves it again inside, which nests.)
    std::optional<NameReservation> temp_name;
    if (run_options.write_test) temp_name.emplace(TempFileName(run_options.temp_path));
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
    if (run_options.start_at) WaitForStart(*run_options.start_at, host, recorder);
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
