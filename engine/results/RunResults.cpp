#include "engine/results/RunResults.h"

namespace korvex {

std::vector<double> PhaseResults::Rates() const {
  std::vector<double> rates;
  for (const Pass& pass : passes) rates.push_back(pass.mb_per_s);
  return rates;
}

std::optional<RateStatistics> PhaseResults::Statistics() const {
  if (passes.empty()) return std::nullopt;
  return DescribeRates(Rates());
}

}  // namespace korvex
