// The summary that ends a text run: a table row per phase that ran with its mean MB/s and MiB/s,
// the median, min and max of its passes, their relative spread and the 95% interval of the mean,
// then a line naming the units.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace korvex {

// The summary of the run's document, each line ending in a line break.
std::string SummaryText(const nlohmann::ordered_json& document);

}  // namespace korvex
