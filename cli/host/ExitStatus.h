// korvex-cli's exit statuses, and the one way every mode turns a failure into its message on
// standard error and its status.
#pragma once

#include <string>

#include "engine/results/FailureText.h"

namespace korvex {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;           // the error's text is on standard error
constexpr int kExitBlockOpenFailed = 2;  // the run ended with "AssignFile(): IOError."
constexpr int kExitUsage = 64;
// A run ended by a signal exits with 128 + its number (130 for SIGINT); a closed standard output
// exits quietly with 128 + SIGPIPE's, 141.
constexpr int kExitSignalBase = 128;

// How a mode ended: its exit code and, when it failed, what the failure said: its message as
// shown, as a JSON document's "error", and the system's text behind it, such as "No space left on
// device" (both empty when it went well).
struct ExitStatus {
  int code = kExitDone;
  FailureText failure;
  // Standard output can't be written: the mode ends at once with `code`, writing nothing more.
  bool output_failed = false;
};

// Inside a catch block: the exception being handled as korvex-cli shows it, and the status it
// ends the mode with, its texts as DescribeFailure gives them. A signal (EInterrupted): its
// message, "Interrupted by SIGINT" or the like, and 128 + its number. Any other error: its message
// and 1, with the line "Cause: <system text>" after it when the system's text lies behind it. The
// message goes to standard error after `prefix`. A failed write to standard output (OutputError)
// is shown as OutputFailed shows it, with `output_failed`. Anything that is no std::exception
// goes on up.
ExitStatus ShowFailure(const std::string& prefix = "");

}  // namespace korvex
