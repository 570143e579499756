/*
 * Runs the benchmark's phases in a fixed order, the reads first and the writing phases only if the
 * host wants them. One Run carries the host, the file names, the storage and the options through
 * all of them. A phase that reports a failed open stops the sequence, while other failures pass
 * through as exceptions.
 */
#include "engine/BenchmarkRun.h"

#include "engine/Phases.h"
#include "engine/Run.h"
#include "engine/RunStorage.h"
#include "engine/SameFileCheck.h"
#include "helpers/HelperVarnask.h"
#include "platform/files/NameReservation.h"
#include "platform/values/IntConvert.h"

namespace korvex {
namespace {

bool RunPhases(Run& run, std::initializer_list<const Phase*> phases) {
  for (const Phase* phase : phases) {
    if (!RunPhase(run, *phase)) return false;
  }
  return true;
}

}  // namespace

RunEnd TestFile(RunHost& host, const std::string& test_file_name, const std::string& temp_file_name) {
  return TestFile(host, test_file_name, temp_file_name, RunOptions{});
}

RunEnd TestFile(RunHost& host, const std::string& test_file_name, const std::string& temp_file_name,
                const RunOptions& options) {
  const std::int32_t buffer_size = StrToIntDef(host.BufferSizeText(), kDefaultBufferSize);
  // Unlike the buffer size, the pass count has no fallback: a bad text ends the run before its
  // first line.
  const std::int32_t passes = StrToInt(host.PassesText());
  RunStorage storage(buffer_size, passes);
  Run run{host, test_file_name, temp_file_name, storage, options};

  host.AppendLine("Test File size: " + FormatSize(FileSizeByName(test_file_name)));
  host.AppendLine("Buffer size: " + FormatSize(buffer_size));

  if (!RunPhases(run, {&kStreamRead, &kBlockRead})) return RunEnd::BlockOpenFailed;
  if (!host.WriteTestChecked()) return RunEnd::Completed;

  // The names are compared before the reservation touches the temp file's name, which is then held
  // until the function returns.
  RefuseTestFileName(test_file_name, temp_file_name);
  const NameReservation reservation(temp_file_name);
  if (!RunPhases(run, {&kStreamCopy, &kBlockCopy})) return RunEnd::BlockOpenFailed;
  // The copies read the test file into the storage's buffer, so the raw data is prepared only
  // after them.
  PrepareRawWrite(run);
  if (!RunPhases(run, {&kStreamWrite, &kBlockWrite})) return RunEnd::BlockOpenFailed;
  return RunEnd::Completed;
}

}  // namespace korvex
