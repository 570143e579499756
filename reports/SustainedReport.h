// The sustained test's results as text, as a JSON document and as CSV (one row a
// time slice of the write).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/results/RunFacts.h"
#include "engine/sustained/SustainedRun.h"

namespace korvex {

// The first line: how and where it runs.
std::string SustainedHeading(const SustainedInputs& run, const SustainedPlace& place);

// A rate in bytes per second as the figures give it: "812.4 MB/s".
std::string RateText(double bytes_per_second);

// The figures, a line each, ending in a line break.
std::string SustainedText(const SustainedResults& results);

// The JSON document: "inputs" (with "mode": "sustained"), "metadata" (the run's facts, `tool`
// the program that ran it), "phases" (the write's and the read's strides as passes, as compare
// reads them), "write", "surface", "verify" and "error" (the run's failure, when `error` is not
// ""); `size_text` is the size as the user gave it ("fill", "4G").
nlohmann::ordered_json SustainedDocument(const SustainedInputs& run, const std::string& size_text,
                                         const SustainedResults& results, const std::string& error,
                                         const RunFacts& facts, const std::string& tool);

// "t,bytes,mb_per_s" and a row a time slice; then, when a whole GiB was moved, a blank line,
// "gib,write_mb_per_s,read_mb_per_s" and a row a GiB.
std::string SustainedCsv(const SustainedInputs& run, const SustainedResults& results);

// What the check found wrong, in a line ("" when it found the drive good or did not run).
std::string VerdictProblem(const SustainedResults& results);

// What the user is told of a write that failed midway: its failure and, when the drive was full,
// "The drive was full before the size asked for."; none when the write went through.
std::vector<std::string> WriteProblems(const SustainedResults& results);
// "The drive failed the check: <VerdictProblem>.", or "" when it did not fail it.
std::string CheckProblem(const SustainedResults& results);

}  // namespace korvex
