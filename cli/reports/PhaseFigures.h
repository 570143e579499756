// A phase of a run's JSON document as the summary, the CSV and the comparison read it: what
// names it, its pass rates, and the statistics member that describes them.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/RateStatistics.h"

namespace korvex {

// What tells one phase from another (the same phase of two runs has the same key).
std::string PhaseKey(const nlohmann::ordered_json& phase);

// The MB/s of each of its passes, in order.
std::vector<double> PassRates(const nlohmann::ordered_json& phase);

// The "statistics" member: passes, mean, median, stddev, min, max, relative_spread,
// interval_95 ([low, high]) and warning; the ones a single pass lacks, and no warning, are null.
nlohmann::ordered_json StatisticsJson(const RateStatistics& statistics);

}  // namespace korvex
