// What korvex-cli leaves at the end of a run or sweep: the JSON document on standard output, or
// after a text run's lines an empty line and the summary (a CSV run's rows are out already), and
// the document added to the history file.
#pragma once

#include "cli/options/CliOptions.h"
#include "engine/results/RunResults.h"

namespace korvex {

// Writes the results of the run that ended with `exit_code` as the options ask (its failure, if
// any, in the document). Gives the exit code, or kExitFailed (with the reason on standard error)
// when a run that went well can't be added to the history. Raises OutputError when standard
// output can't be written.
int FinishRun(const CliOptions& options, const RunResults& results, int exit_code);

}  // namespace korvex
