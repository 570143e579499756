// korvex-cli --format csv: one row per pass with a header row, quoted as RFC 4180 says. A run
// writes the header before its first pass and each row as its pass ends (ConsoleHost), so the
// output is CsvText of its results, however the run ends.
#pragma once

#include <string>

#include "engine/results/RunResults.h"

namespace korvex {

// The field as it stands, or in double quotes with each quote doubled when it holds a quote, a
// comma, a carriage return or a line feed.
std::string CsvField(const std::string& text);

// "phase,buffer_size,pass,bytes,nanoseconds,mb_per_s,mib_per_s" and CR LF.
std::string CsvHeader();
// The pass's row: the phase's label and buffer size, then the pass's figures, each as the JSON
// document writes it; it ends in CR LF.
std::string CsvRow(const PhaseResults& phase, const PhaseResults::Pass& pass);
// The header, then a row for every pass of every phase of the results.
std::string CsvText(const RunResults& results);

}  // namespace korvex
