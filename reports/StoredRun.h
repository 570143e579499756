// A run read back from its JSON document (RunDocument.h) or a line of the history, for comparing
// runs: what each phase measured, and the members of its inputs and metadata in the document's
// own words, so that documents written by any version of korvex-cli compare.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace korvex {

// A phase as every version of the document has it.
struct StoredPhase {
  std::string label;
  std::int64_t buffer_size;  // a profile's phase: its block size
  std::vector<double> rates;  // the MB/s of each pass, in order
};

// A sustained run's figures (its document's "write" and "verify"), as compare sets them side by
// side. The steady level is the one after the cliff, or the write's first without one.
struct StoredSustained {
  std::optional<std::int64_t> cliff_offset;  // bytes written before the cliff; none without one
  double cliff_seconds = 0;
  double fast_mb_per_s = 0;  // the rate before the cliff
  double steady_mb_per_s = 0;
  std::optional<std::pair<double, double>> steady_interval;  // its median's 95% interval
  std::vector<double> steady_rates;  // the MB/s of the strides of that level
  std::string verdict;               // the check's: "good", "wrap" ...; empty when none ran
  std::int64_t verified = -1;        // bytes read back and checked
  std::int64_t real_capacity = -1;   // what the drive keeps; -1 when nothing says less
};

struct StoredRun {
  std::vector<StoredPhase> phases;
  std::optional<StoredSustained> sustained;  // a sustained run's figures
  // Each member of "inputs" and "metadata", nested ones under "outer.inner" names, with its JSON
  // text, in the document's order: {"inputs.passes", "\"3\""}.
  std::vector<std::pair<std::string, std::string>> described;
};

// A run that can't be read back, with the reason.
class UnreadableRun : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The run `name` stands for: a JSON document of korvex-cli, or "FILE:N", when no file has the
// whole name, for line N of a history file (1 the first, -1 the last, every line counted as
// `sed -n Np` counts them, blank or not). At most 64 MiB of it is read.
// Raises UnreadableRun "<file> has no line <N> (it holds <count>)", "<name> holds more than one
// document: name one line as <name>:N", "<name> is larger than 64 MiB: no korvex-cli JSON
// document is that large" (for a line, "is longer than"), "<name> is not a korvex-cli JSON
// document", or the same with ": " and what is wrong: "the line is blank", "phase 1 is not an
// object", "phase 1 has no "label" text", "... no "buffer_size" whole number above 0", "... no
// "passes" list", "phase 1, pass 2 has no "mb_per_s" number", "phase 1, pass 2 has "mb_per_s"
// -1.8, below 0"; and the file's read errors.
StoredRun LoadStoredRun(const std::string& name);

// The text of the document `name` stands for, as LoadStoredRun reads it (a file, or "FILE:N"),
// with the same errors for a name that holds none.
std::string StoredDocumentText(const std::string& name);

}  // namespace korvex
