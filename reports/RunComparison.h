// The comparison of two stored runs, phase by phase: whether they differ by more than their
// noise, the table's rows as korvex-cli compare prints them, the phases whose buffer sizes
// differ, and how their inputs and metadata differ. Both front ends show it.
#pragma once

#include <string>
#include <vector>

#include "reports/StoredRun.h"

namespace korvex {

// The line under the table: what its figures are.
inline constexpr char kComparisonNote[] =
    "Means of the pass rates; B/A's interval by Fieller, the verdict by Welch's test, both at 95%";

struct RunComparison {
  // The header "Phase", "Buffer", "A MB/s", "B MB/s", "B/A", "95% interval", "B against A",
  // then a row per phase of either run.
  std::vector<std::vector<std::string>> rows;
  // "phase: size and size; ..." for the paired phases whose buffer sizes differ; empty when none.
  std::string buffer_mismatches;
  // The sustained figures side by side, a table and its note, when either run is a sustained
  // run; empty for others.
  std::string sustained;
  // "No differences in inputs or metadata.\n", or "Differences (A | B):\n" and a line a member.
  std::string differences;
};

// Each phase of A with the phase of B that has its label, the first with the first (a sweep has
// one per buffer size), then the rest of either alone.
RunComparison CompareRuns(const StoredRun& a, const StoredRun& b);

// The comparison's text as korvex-cli compare prints it: the two names, the table, its note, the
// sustained figures and the differences.
std::string ComparisonText(const std::string& name_a, const std::string& name_b,
                           const RunComparison& comparison);

}  // namespace korvex
