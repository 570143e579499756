/*
 * Sends a run's output to two places that may be the same terminal: result lines to standard
 * output, a self-overwriting progress line to standard error. Whatever prints a full line calls
 * ClearProgress first, and progress_shown_ records whether there is anything to erase. With a
 * report, measurements are passed to it and result lines are dropped.
 */
#include "cli/ConsoleHost.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "engine/Phase.h"
#include "helpers/HelperVarnask.h"

namespace korvex {

// Keeps a reference to the options and a bare pointer to the report, so both must outlive the
// host.
ConsoleHost::ConsoleHost(const CliOptions& options, JsonReport* report)
    : options_(options), report_(report), show_progress_(isatty(STDERR_FILENO) == 1) {}

void WriteOutput(const std::string& text) {
  // Flushing each time makes a failure surface at the text that caused it; a short fwrite skips
  // the flush, so errno stays that of the failed call.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    throw OutputError(errno);
  }
}

void ConsoleHost::AppendLine(const std::string& line) {
  if (report_ != nullptr) return;
  ClearProgress();
  WriteOutput(line + "\n");
}

void ConsoleHost::Notice(const std::string& line) {
  if (report_ == nullptr) {
    AppendLine(line);
    return;
  }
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
  // Returns to column one and erases to the line's end, so a shorter text leaves no tail of the
  // longer one.
  std::fprintf(stderr, "\r\033[K%s", text.c_str());
  std::fflush(stderr);
  progress_shown_ = true;
}

void ConsoleHost::PassMeasured(const PassMeasurement& measurement) {
  if (report_ != nullptr) report_->AddPass(measurement);
}

void ConsoleHost::PhaseAveraged(const PhaseAverage& average) {
  if (report_ != nullptr) report_->AddAverage(average);
}

void ConsoleHost::ClearProgress() {
  // Only ShowProgress sets this, and only on a terminal, so redirected standard error gets no
  // escape codes.
  if (!progress_shown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  progress_shown_ = false;
}

}  // namespace korvex
