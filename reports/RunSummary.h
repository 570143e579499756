// The summary that ends a text run: a table row per phase that ran with its mean MB/s and MiB/s,
// the median, min and max of its passes, their relative spread and the 95% interval of the mean,
// then a line naming the units.
#pragma once

#include <string>

#include "engine/results/RunResults.h"

namespace korvex {

// The summary of the run's results, each line ending in a line break.
std::string SummaryText(const RunResults& results);

}  // namespace korvex
