/*
 * Reads a phase's key and pass rates out of its JSON object and turns computed rate statistics
 * into the JSON object stored beside them.
 */
#include "cli/reports/PhaseFigures.h"

namespace korvex {
namespace {

using json = nlohmann::ordered_json;

template <typename T>
json OrNull(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}

}  // namespace

std::string PhaseKey(const json& phase) { return phase.at("label").get<std::string>(); }

std::vector<double> PassRates(const json& phase) {
  std::vector<double> rates;
  for (const json& pass : phase.at("passes")) rates.push_back(pass.at("mb_per_s").get<double>());
  return rates;
}

json StatisticsJson(const RateStatistics& statistics) {
  json interval = nullptr;
  // Two numbers in braces become a JSON array, [low, high]; without an interval the null stays.
  if (statistics.interval) interval = {statistics.interval->low, statistics.interval->high};
  // Each inner pair starts with a string, so the list becomes an object, and ordered_json keeps
  // the members in this order.
  return {
      {"passes", statistics.passes},
      {"mean", statistics.mean},
      {"median", statistics.median},
      {"stddev", OrNull(statistics.stddev)},
      {"min", statistics.min},
      {"max", statistics.max},
      {"relative_spread", OrNull(statistics.relative_spread)},
      {"interval_95", interval},
      {"warning", *statistics.warning != '\0' ? json(statistics.warning) : json(nullptr)},
  };
}

}  // namespace korvex
