/*
 * Collects passes and averages in the order they arrive and builds the JSON document from them on
 * request. AddPass and AddAverage both go through OpenRecord, which decides whether the last
 * record goes on or a new one starts. Json changes nothing, so it can also report a run that
 * stopped early. The options and phases are held by reference and pointer and must outlive the
 * report.
 */
#include "cli/reports/JsonReport.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "cli/reports/PhaseFigures.h"
#include "engine/Phase.h"
#include "engine/TempFileName.h"
#include "platform/values/Units.h"

namespace korvex {
namespace {

// Members keep the order they are added in, so the document reads inputs first.
using json = nlohmann::ordered_json;

constexpr long double kNanosPerSecond = 1e9L;

json Inputs(const CliOptions& options) {
  json inputs = {{"test_file", options.test_file}, {"temp_file", TempFileName(options.temp_path)}};
  // A sweep covers a range of buffer sizes, so it has "sweep" in place of the single
  // "buffer_size".
  if (!options.sweep) inputs["buffer_size"] = options.buffer_size;
  inputs["passes"] = options.passes;
  inputs["raw_size"] = options.raw_size;
  inputs["write_test"] = options.write_test;
  inputs["uncached"] = options.uncached;
  if (options.sweep) {
    inputs["sweep"] = {{"from", options.sweep->from},
                       {"to", options.sweep->to},
                       {"all_methods", options.all_methods}};
  }
  if (!options.chart.empty()) inputs["chart"] = options.chart;
  return inputs;
}

json Pass(const PassMeasurement& measurement) {
  // 5000000 ticks at a frequency of 10000000 are 0.5 seconds, or 500000000 nanoseconds; 100 MiB
  // moved in that time give 200 MiB/s.
  const long double seconds = static_cast<long double>(measurement.ticks) / measurement.frequency;
  json pass = {
      {"pass", measurement.pass},
      {"bytes", measurement.bytes},
      {"nanoseconds", std::llround(seconds * kNanosPerSecond)},
      {"mb_per_s", static_cast<double>(measurement.rate)},
      {"mib_per_s", static_cast<double>(measurement.bytes / seconds / kMebibyte)},
  };
  if (measurement.test_file_cached) pass["test_file_cached"] = *measurement.test_file_cached;
  return pass;
}

json Average(const PhaseAverage& average) {
  return {
      {"milliseconds", static_cast<double>(average.milliseconds)},
      {"mb_per_s", static_cast<double>(average.rate)},
      {"mib_per_s", static_cast<double>(average.rate * kMegabyte / kMebibyte)},
  };
}

}  // namespace

JsonReport::PhaseRecord& JsonReport::OpenRecord(const Phase* phase, std::int32_t buffer_size) {
  // An average closes its record, so the same phase run again at the same size starts afresh. The
  // returned reference holds only until the next record is added.
  if (phases_.empty() || phases_.back().average || phases_.back().phase != phase ||
      phases_.back().buffer_size != buffer_size) {
    phases_.push_back({phase, buffer_size, {}, std::nullopt});
  }
  return phases_.back();
}

void JsonReport::AddPass(const PassMeasurement& measurement) {
  OpenRecord(measurement.phase, measurement.buffer_size).passes.push_back(measurement);
}

void JsonReport::AddAverage(const PhaseAverage& average) {
  OpenRecord(average.phase, average.buffer_size).average = average;
}

json JsonReport::Json(const std::string& error, const std::string& cause) const {
  json phases = json::array();
  for (const PhaseRecord& record : phases_) {
    json phase = {{"label", PhaseName(*record.phase)}, {"buffer_size", record.buffer_size}};
    // `passes` points into `phase`, whose members lie in a vector: adding another member may move
    // them, so the passes are filled in first. PassRates below also reads them from `phase`.
    json& passes = phase["passes"] = json::array();
    for (const PassMeasurement& measurement : record.passes) passes.push_back(Pass(measurement));
    if (record.average) phase["average"] = Average(*record.average);
    // An average that came without passes has a record but no rates to describe.
    if (!record.passes.empty()) {
      phase["statistics"] = StatisticsJson(DescribeRates(PassRates(phase)));
    }
    phases.push_back(std::move(phase));
  }
  json document = {{"inputs", Inputs(options_)},
                   {"metadata", metadata_},
                   {"notes", notes_},
                   {"phases", std::move(phases)}};
  if (!error.empty()) document["error"] = error;
  if (!cause.empty()) document["cause"] = cause;
  return document;
}

std::string DocumentText(const json& document) {
  // A file name need not be UTF-8: bytes that aren't are replaced rather than failing the dump.
  return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace korvex
