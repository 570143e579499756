// The console's host of a run: box texts from the command line, each result line to standard
// output as it is added (in a text run), each pass's CSV row as the pass ends (in a CSV run),
// every measurement to the run's recorder, and, when
// standard error is a terminal, the pass in progress there (in a sweep, with its buffer size).
#pragma once

#include <cstdint>
#include <string>

#include "cli/host/StandardOutput.h"
#include "cli/options/CliOptions.h"
#include "engine/RunHost.h"
#include "engine/results/RunRecorder.h"

namespace korvex {

class ConsoleHost : public RunHost {
 public:
  // The run's lines go to standard output in the text format only, its passes' CSV rows in the
  // CSV format (with a recorder); the measurements and notes also go to the recorder, when there
  // is one. A line or row that can't be written raises OutputError.
  ConsoleHost(const CliOptions& options, RunRecorder* recorder);

  std::string BufferSizeText() override { return options_.buffer_size; }
  std::string PassesText() override { return options_.passes; }
  bool WriteTestChecked() override { return options_.write_test; }
  std::string RawSizeText() override { return options_.raw_size; }
  void AppendLine(const std::string& line) override;
  void ProcessMessages() override {}
  void PassStarting(const Phase& phase, std::int32_t buffer_size, int pass, int passes) override;
  void PassMeasured(const PassMeasurement& measurement) override;
  void PhaseAveraged(const PhaseAverage& average) override;

  // A note on where the run's data lives: to standard error, and to the recorder when there is
  // one.
  void Note(const std::string& note);

  // A line about the run rather than a result of it: on standard output before the results in
  // text, or on standard error in JSON and CSV, which keep standard output for their data alone.
  void Notice(const std::string& line);
  // Shows the text as the progress line, in place of the last one, when standard error is a
  // terminal; nothing otherwise.
  void ShowProgress(const std::string& text);
  // Clears the progress text, if any, before something else goes to the terminal.
  void ClearProgress();

 private:
  const CliOptions& options_;
  RunRecorder* recorder_;
  bool show_progress_;
  bool progress_shown_ = false;
};

}  // namespace korvex
