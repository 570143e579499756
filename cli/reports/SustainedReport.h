// The sustained test's results as text, as the JSON document "sustained" and as CSV (one row a
// time slice of the write).
#pragma once

#include <string>

#include "cli/options/SustainedOptions.h"
#include "engine/sustained/SustainedRun.h"

namespace korvex {

// The first line: how and where it runs.
std::string SustainedHeading(const SustainedOptions& options, const SustainedPlace& place);

// The figures, a line each, ending in a line break.
std::string SustainedText(const SustainedResults& results);

// The JSON document; `error` as the run's failure ("" for none).
std::string SustainedJson(const SustainedOptions& options, const SustainedResults& results,
                          const std::string& error);

// "t,bytes,mb_per_s" and a row a time slice.
std::string SustainedCsv(const SustainedOptions& options, const SustainedResults& results);

// What the check found wrong, in a line ("" when it found the drive good or did not run).
std::string VerdictProblem(const SustainedResults& results);

}  // namespace korvex
