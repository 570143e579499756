// korvex-cli --format csv: one row per pass with a header row, quoted as RFC 4180 says.
#pragma once

#include <string>

#include "engine/results/RunResults.h"

namespace korvex {

// The field as it stands, or in double quotes with each quote doubled when it holds a quote, a
// comma, a carriage return or a line feed.
std::string CsvField(const std::string& text);

// "phase,buffer_size,pass,bytes,nanoseconds,mb_per_s,mib_per_s", then a row for every pass of
// every phase of the results, each figure as the JSON document writes it; each row ends in CR LF.
std::string CsvText(const RunResults& results);

}  // namespace korvex
