/*
 * Builds the JSON document of a run from its results and writes documents as text. RunDocument
 * puts inputs, metadata, notes and phases together in a fixed order, then adds what only some runs
 * have. The metadata, the statistics and the text form are also used by the profile's report, so a
 * change to them shows in both kinds of document. A value that is missing is either written as
 * null or its member is left out, and readers can depend on which.
 */
#include "reports/RunDocument.h"

#include "platform/values/WallTime.h"

namespace korvex {
namespace {

// Members keep the order they are added in, so the document reads inputs first.
using json = nlohmann::ordered_json;

// Keeps the member in the document with null as its value, where a member left out would look like
// one the writer didn't know.
template <typename T>
json OrNull(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}

json Inputs(const RunInputs& inputs) {
  json members = {{"test_file", inputs.test_file}, {"temp_file", inputs.temp_file}};
  // A sweep covers a range of buffer sizes, so it has no single one to give; its "sweep" member
  // tells the range instead.
  if (!inputs.sweep) members["buffer_size"] = inputs.buffer_size;
  members["passes"] = inputs.passes;
  members["raw_size"] = inputs.raw_size;
  members["write_test"] = inputs.write_test;
  members["uncached"] = inputs.uncached;
  if (inputs.sweep) {
    members["sweep"] = {{"from", inputs.sweep->from},
                        {"to", inputs.sweep->to},
                        {"all_methods", inputs.sweep->all_methods}};
  }
  if (!inputs.chart.empty()) members["chart"] = inputs.chart;
  return members;
}

}  // namespace

json PlaceJson(const PlaceFacts& place) {
  // A null file system says that nothing was found out about it; the path is given all the same.
  if (!place.file_system) return {{"path", place.path}, {"file_system", nullptr}};
  const FileSystemFacts& facts = *place.file_system;
  json device = nullptr;
  if (facts.device) {
    const BlockDevice& d = *facts.device;
    device = {{"name", d.name}, {"disk", d.disk}, {"model", d.model}};
    // A negative size stands for unknown and becomes null, while 0 is written as it is. The free
    // bytes below follow the same rule.
    device["size_bytes"] = d.size_bytes >= 0 ? json(d.size_bytes) : json(nullptr);
    device["rotational"] = OrNull(d.rotational);
  }
  // The facts hold a text for "in_memory", of which the document tells only whether there is one.
  // The device stays null when the facts have none.
  json file_system = {{"type", facts.type},
                      {"mount_point", facts.mount_point},
                      {"source", facts.source},
                      {"in_memory", !facts.in_memory.empty()},
                      {"device", std::move(device)}};
  file_system["free_bytes"] = facts.free_bytes >= 0 ? json(facts.free_bytes) : json(nullptr);
  return {{"path", place.path}, {"file_system", std::move(file_system)}};
}

json MetadataJson(const std::string& tool, const RunFacts& facts, bool uncached) {
  json metadata = {{"tool", tool},
                   {"version", KORVEX_VERSION},
                   {"started", facts.started},
                   {"host", facts.host},
                   {"kernel", facts.kernel}};
  // Only where the system names the processor (documents before it have none either).
  if (!facts.cpu_model.empty()) {
    metadata["cpu"] = {{"model", facts.cpu_model}, {"logical", facts.logical_cpus}};
  }
  metadata["cache_mode"] = uncached ? "uncached" : "cached";
  metadata["test_file"] = PlaceJson(facts.test_file);
  metadata["temp_folder"] = PlaceJson(facts.temp_folder);
  return metadata;
}

namespace {

json Pass(const PhaseResults::Pass& pass) {
  json members = {{"pass", pass.pass},
                  {"bytes", pass.bytes},
                  {"nanoseconds", pass.nanoseconds},
                  {"mb_per_s", pass.mb_per_s},
                  {"mib_per_s", pass.mib_per_s}};
  // These three are left out when unknown, not written as null.
  if (pass.test_file_cached) members["test_file_cached"] = *pass.test_file_cached;
  if (pass.start_ns) members["start_ns"] = *pass.start_ns;
  if (pass.end_ns) members["end_ns"] = *pass.end_ns;
  return members;
}

json Phase(const PhaseResults& phase) {
  json members = {{"label", phase.label}, {"buffer_size", phase.buffer_size}};
  // The reference is good only until the next member is added to the phase, which may move the
  // members in memory, so the passes are filled in first.
  json& passes = members["passes"] = json::array();
  for (const PhaseResults::Pass& pass : phase.passes) passes.push_back(Pass(pass));
  if (const auto& average = phase.average) {
    members["average"] = {{"milliseconds", average->milliseconds},
                          {"mb_per_s", average->mb_per_s},
                          {"mib_per_s", average->mib_per_s}};
  }
  if (const auto statistics = phase.Statistics()) {
    members["statistics"] = StatisticsJson(*statistics);
  }
  return members;
}

std::string Dump(const json& document, int indent) {
  // A file name need not be UTF-8: bytes that aren't are replaced rather than failing the dump.
  return document.dump(indent, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace

json RunDocument(const RunResults& results) {
  json phases = json::array();
  for (const PhaseResults& phase : results.phases) phases.push_back(Phase(phase));
  json document = {{"inputs", Inputs(results.inputs)},
                   {"metadata", MetadataJson("korvex-cli", results.facts, results.inputs.uncached)},
                   {"notes", results.notes},
                   {"phases", std::move(phases)}};
  // The delay is the actual start minus the planned one, so it is positive for a late start. The
  // end is null when the schedule has none.
  if (const auto& schedule = results.schedule) {
    document["schedule"] = {{"start_at", WallTimeText(schedule->start_at)},
                            {"started", WallTimeText(schedule->started)},
                            {"late_ns", schedule->started - schedule->start_at},
                            {"ended", schedule->ended ? json(WallTimeText(*schedule->ended))
                                                      : json(nullptr)}};
  }
  // Both are left out when empty, so a reader can take the presence of "error" as the sign of a
  // run that reported one.
  if (!results.error.empty()) document["error"] = results.error;
  if (!results.cause.empty()) document["cause"] = results.cause;
  return document;
}

std::string DocumentText(const json& document) { return Dump(document, 2); }

// An indent of -1 writes everything on one line. Line breaks inside strings are escaped, so the
// only line feed is the one Dump adds at the end, as a JSON Lines record needs.
std::string DocumentLine(const json& document) { return Dump(document, -1); }

// The interval becomes an array of two numbers, low then high, such as [95.2, 104.8], or null. The
// warning must point to a string, as its first character is read; an empty one becomes null.
json StatisticsJson(const RateStatistics& statistics) {
  json interval = nullptr;
  if (statistics.interval) interval = {statistics.interval->low, statistics.interval->high};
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

// The JSON library writes the digits needed to read the same double back, and keeps a whole number
// recognisable as a double: 2 gives "2.0". A value that isn't finite gives "null".
std::string NumberText(double value) { return json(value).dump(); }

}  // namespace korvex
