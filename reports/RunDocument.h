// The JSON document of a run's or sweep's results: what --format json prints and what the history
// keeps a line of. Its members and their order are fixed, so that documents and history lines
// written before still read back (StoredRun.h) and compare.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "engine/RateStatistics.h"
#include "engine/results/RunResults.h"

namespace korvex {

// The document: "inputs" (the option texts as given), "metadata" (the tool, its version and the
// run's facts; "cpu" only where the system names the processor), "notes", "phases" (each with its label, buffer size, passes, average and the
// statistics of its pass rates, as far as the run got), for a run given a start time "schedule"
// (start_at, started, late_ns, ended) and each pass's start_ns and end_ns from start_at, and,
// when the run failed, "error" and, when there is one, "cause".
nlohmann::ordered_json RunDocument(const RunResults& results);

// The "metadata" member: the tool that ran, its version, when and on what machine ("cpu" only
// where the system names the processor), "cache_mode" ("uncached" or "cached") and the places of
// the test file and the temp folder. Every kind of document carries it, so that the history says
// when and where each run was made.
nlohmann::ordered_json MetadataJson(const std::string& tool, const RunFacts& facts, bool uncached);

// Where a place is and the facts of its file system ("path", "file_system"), as the metadata
// names the test file and the temp folder; "file_system" null when it can't be looked at.
nlohmann::ordered_json PlaceJson(const PlaceFacts& place);

// A document as korvex-cli prints it, indented and ending in a line break; and as the history
// keeps it, on one line. Bytes of its texts that aren't UTF-8 are replaced.
std::string DocumentText(const nlohmann::ordered_json& document);
std::string DocumentLine(const nlohmann::ordered_json& document);

// The "statistics" member: passes, mean, median, stddev, min, max, relative_spread,
// interval_95 ([low, high]) and warning; the ones a single pass lacks, and no warning, are null.
nlohmann::ordered_json StatisticsJson(const RateStatistics& statistics);

// A figure as the document writes it (the shortest text that reads back as the same double), so
// that other forms of the results give the same digits.
std::string NumberText(double value);

}  // namespace korvex
