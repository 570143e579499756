// What korvex-cli leaves at the end of a run or sweep: the JSON document or the CSV rows on
// standard output, or after a text run's lines an empty line and the summary, and the document
// added to the history file.
#pragma once

#include <string>

#include "cli/options/CliOptions.h"
#include "cli/reports/JsonReport.h"

namespace korvex {

// How a run ended badly: the failure's text and the system's text for its cause, both empty when
// it ended well.
struct RunFailure {
  std::string error;
  std::string cause;
};

// Writes the run's results as the options ask. Gives the run's exit code, or kExitFailed (with
// the reason on standard error) when a run that went well can't be added to the history. Raises
// OutputError when standard output can't be written.
int FinishRun(const CliOptions& options, const JsonReport& report, const RunFailure& failure,
              int exit_code);

}  // namespace korvex
