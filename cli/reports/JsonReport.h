// The machine-readable result of a korvex-cli run or sweep: its inputs, every pass and average
// as the run measures them, and at its end one JSON document.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/options/CliOptions.h"
#include "cli/reports/RunMetadata.h"
#include "engine/Measurement.h"

namespace korvex {

class JsonReport {
 public:
  explicit JsonReport(const CliOptions& options) : options_(options) {}

  // Gathers the run's metadata (RunMetadata) from the files as they are now: before the run's
  // first pass, once a test file the console host makes exists.
  void GatherMetadata() { metadata_ = RunMetadata(options_); }

  // A note said before the run's first line (engine/DataNotes.h).
  void AddNote(const std::string& note) { notes_.push_back(note); }

  // A pass begins a phase record of its own unless it continues the last one: the same phase at
  // the same buffer size, not yet averaged. An average ends the record of the passes before it.
  void AddPass(const PassMeasurement& measurement);
  void AddAverage(const PhaseAverage& average);

  // The document: "inputs" (the option texts as given), "metadata", "notes", "phases" (each with
  // its label, buffer size, passes, average and the statistics of its pass rates, as far as the
  // run got) and, when `error` isn't empty, "error" with that text and, when `cause` isn't,
  // "cause".
  nlohmann::ordered_json Json(const std::string& error, const std::string& cause = {}) const;

 private:
  struct PhaseRecord {
    const Phase* phase;
    std::int32_t buffer_size;
    std::vector<PassMeasurement> passes;
    std::optional<PhaseAverage> average;
  };

  // The last record when it is still open for the phase at the buffer size, else a new one.
  PhaseRecord& OpenRecord(const Phase* phase, std::int32_t buffer_size);

  const CliOptions& options_;
  nlohmann::ordered_json metadata_;
  std::vector<std::string> notes_;
  std::vector<PhaseRecord> phases_;
};

// A document as korvex-cli prints it: indented, ending in a line break, with any bytes of its
// texts that aren't UTF-8 replaced.
std::string DocumentText(const nlohmann::ordered_json& document);

}  // namespace korvex
