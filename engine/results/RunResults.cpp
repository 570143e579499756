/*
 * Gathers one phase's pass rates, in decimal MB/s and pass order, for DescribeRates to summarise.
 */
#include "engine/results/RunResults.h"

namespace korvex {

std::optional<RateStatistics> PhaseResults::Statistics() const {
  if (passes.empty()) return std::nullopt;
  std::vector<double> rates;
  for (const Pass& pass : passes) rates.push_back(pass.mb_per_s);
  return DescribeRates(rates);
}

}  // namespace korvex
