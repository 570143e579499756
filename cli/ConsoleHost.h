// The console's host of a run: box texts from the command line, each result line to standard
// output as it is added (or, in JSON mode, every measurement to the report instead), and, when
// standard error is a terminal, the pass in progress there (in a sweep, with its buffer size).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "cli/CliOptions.h"
#include "cli/JsonReport.h"
#include "engine/RunHost.h"

namespace korvex {

// A write to standard output that failed (or a closed output, EPIPE): the results can't reach
// their reader, so the run ends.
struct OutputError : std::runtime_error {
  explicit OutputError(int error) : std::runtime_error("write error"), error_number(error) {}
  int error_number;
};

// Writes the text to standard output and flushes it; raises OutputError when that fails.
void WriteOutput(const std::string& text);

class ConsoleHost : public RunHost {
 public:
  // With a report, no line goes to standard output: the measurements go to the report. A line
  // that can't be written raises OutputError.
  ConsoleHost(const CliOptions& options, JsonReport* report);

  std::string BufferSizeText() override { return options_.buffer_size; }
  std::string PassesText() override { return options_.passes; }
  bool WriteTestChecked() override { return options_.write_test; }
  std::string RawSizeText() override { return options_.raw_size; }
  void AppendLine(const std::string& line) override;
  void ProcessMessages() override {}
  void PassStarting(const Phase& phase, std::int32_t buffer_size, int pass, int passes) override;
  void PassMeasured(const PassMeasurement& measurement) override;
  void PhaseAveraged(const PhaseAverage& average) override;

  // A line about the run rather than a result of it: on standard output before the results, or
  // on standard error with a report, which keeps standard output for the document alone.
  void Notice(const std::string& line);
  // Shows the text as the progress line, in place of the last one, when standard error is a
  // terminal; nothing otherwise.
  void ShowProgress(const std::string& text);
  // Clears the progress text, if any, before something else goes to the terminal.
  void ClearProgress();

 private:
  const CliOptions& options_;
  JsonReport* report_;
  bool show_progress_;
  bool progress_shown_ = false;
};

}  // namespace korvex
