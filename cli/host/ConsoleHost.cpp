/*
 * Routes what a run reports to standard output, standard error and the recorder, by output format.
 * The progress text occupies one unfinished terminal line that is rewritten in place, and
 * progress_shown_ remembers that it is there. Whatever prints something else calls ClearProgress
 * first, or its text would continue on that line.
 */
#include "cli/host/ConsoleHost.h"

#include <cstdio>

#include "engine/Phase.h"
#include "helpers/HelperVarnask.h"
#include "platform/os/Process.h"
#include "reports/CsvReport.h"

namespace korvex {

ConsoleHost::ConsoleHost(const CliOptions& options, RunRecorder* recorder)
    : options_(options), recorder_(recorder), show_progress_(StandardErrorIsTerminal()) {}

void ConsoleHost::AppendLine(const std::string& line) {
  if (options_.format != OutputFormat::Text) return;
  ClearProgress();
  WriteOutput(line + "\n");
}

void ConsoleHost::Notice(const std::string& line) {
  if (options_.format == OutputFormat::Text) return AppendLine(line);
  ClearProgress();
  std::fprintf(stderr, "%s\n", line.c_str());
}

void ConsoleHost::PassStarting(const Phase& phase, std::int32_t buffer_size, int pass, int passes) {
  if (!show_progress_) return;
  std::string label = PassLabel(phase);
  if (options_.sweep) label = "buffer " + FormatSize(buffer_size) + ", " + label;
  ShowProgress(label + "pass " + std::to_string(pass) + " of " + std::to_string(passes) + "...");
}

void ConsoleHost::ShowProgress(const std::string& text) {
  if (!show_progress_) return;
  // The carriage return goes back to the line's start and ESC [K erases to its end, so a short
  // text leaves no tail of a longer one.
  std::fprintf(stderr, "\r\033[K%s", text.c_str());
  std::fflush(stderr);
  progress_shown_ = true;
}

void ConsoleHost::PassMeasured(const PassMeasurement& measurement) {
  // Without a recorder there is no CSV row either, since the row is read from the recorder's
  // results.
  if (recorder_ == nullptr) return;
  recorder_->AddPass(measurement);
  if (options_.format != OutputFormat::Csv) return;
  ClearProgress();
  // AddPass has to come before this: the row is the last pass of the last phase, which is then the
  // one just measured.
  const PhaseResults& phase = recorder_->Results().phases.back();
  WriteOutput(CsvRow(phase, phase.passes.back()));
}

void ConsoleHost::PhaseAveraged(const PhaseAverage& average) {
  if (recorder_ != nullptr) recorder_->AddAverage(average);
}

void ConsoleHost::Note(const std::string& note) {
  ClearProgress();
  std::fprintf(stderr, "%s\n", note.c_str());
  if (recorder_ != nullptr) recorder_->AddNote(note);
}

void ConsoleHost::ClearProgress() {
  if (!progress_shown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  progress_shown_ = false;
}

}  // namespace korvex
