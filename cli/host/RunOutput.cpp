/*
 * Ends a run by writing its document or summary to standard output, then adding its results to the
 * history, and settles the exit code.
 */
#include "cli/host/RunOutput.h"

#include <cstdio>
#include <exception>

#include "cli/host/ExitStatus.h"
#include "cli/host/StandardOutput.h"
#include "engine/results/FailureText.h"
#include "reports/History.h"
#include "reports/RunDocument.h"
#include "reports/RunSummary.h"

namespace korvex {

int FinishRun(const CliOptions& options, const RunResults& results, int exit_code) {
  std::string output;
  if (options.format == OutputFormat::Json) {
    output = DocumentText(RunDocument(results));
  } else if (options.format == OutputFormat::Text && options.summary && !options.sweep &&
             exit_code == kExitDone) {
    output = "\n" + SummaryText(results);
  }
  // This comes before the history: when the write fails, OutputError leaves from here and nothing
  // is added.
  WriteOutput(output);
  if (options.history.empty()) return exit_code;
  try {
    AppendToHistory(options.history, results);
  } catch (const std::exception& history_failure) {
    std::fprintf(stderr, "%s\n", DescribeFailure(history_failure).error.c_str());
    // A run that had already failed keeps its own code.
    if (exit_code == kExitDone) return kExitFailed;
  }
  return exit_code;
}

}  // namespace korvex
