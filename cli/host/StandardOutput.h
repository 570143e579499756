// Checked writes to standard output: a failed write (a full disk, a closed pipe) ends the command
// instead of passing unseen.
#pragma once

#include <stdexcept>
#include <string>

namespace korvex {

// A write to standard output that failed (or a closed output, EPIPE): the results can't reach
// their reader, so the run ends.
struct OutputError : std::runtime_error {
  explicit OutputError(int error) : std::runtime_error("write error"), error_number(error) {}
  int error_number;
};

// Writes the text to standard output and flushes it; raises OutputError when that fails.
void WriteOutput(const std::string& text);

// The exit of a failed write to standard output, after its message "korvex-cli: write error:
// <system text>" on standard error (none for a closed output, which exits with 128 + SIGPIPE).
int OutputFailed(int error_number);

}  // namespace korvex
