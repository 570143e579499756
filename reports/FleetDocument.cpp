/*
 * Builds the fleet's JSON document from judged results. FleetDocument makes one pass over the
 * hosts, which fills the host list, the verdict lists and the count of good hosts together, then
 * adds the phases through PhaseWithShared. Members keep the order in which they are inserted,
 * since the JSON type is the ordered one. A figure that was not measured or can't be worked out is
 * written as null, so its member is still there for a reader; only "shared" and "start" are left
 * out when they don't apply.
 */
#include "reports/FleetReports.h"
#include "platform/values/WallTime.h"
#include "reports/RunDocument.h"

namespace korvex {
namespace {

using json = nlohmann::ordered_json;

// Turns the "" that stands for a missing fact into null, so a reader need not treat an empty text
// as a value.
json Optional(const std::string& text) { return text.empty() ? json(nullptr) : json(text); }

json HostJson(const FleetHost& host) {
  const FleetHostFacts& f = host.facts;
  json phases = json::array();
  for (const FleetHostPhase& phase : host.phases) {
    const std::optional<HostJudgement>& j = phase.judgement;
    phases.push_back({{"label", phase.label},
                      {"buffer_size", phase.buffer_size},
                      {"statistics", StatisticsJson(phase.statistics)},
                      {"deviation", j ? json(j->deviation) : json(nullptr)},
                      {"robust_z", j && j->robust_z ? json(*j->robust_z) : json(nullptr)},
                      {"verdict", j ? json(HostVerdictText(j->verdict)) : json(nullptr)}});
  }
  // The host's own document goes in whole, so the fleet's document holds each run's details as
  // well as the summary.
  return {{"host", host.name},
          {"status", host.status},
          {"cause", Optional(host.cause)},
          {"verdict", HostVerdictOf(host)},
          {"facts",
           {{"host_name", Optional(f.host_name)},
            {"kernel", Optional(f.kernel)},
            {"cpu", Optional(f.cpu)},
            {"device_model", Optional(f.device_model)},
            {"file_system", Optional(f.file_system)},
            {"free_bytes", f.free_bytes ? json(*f.free_bytes) : json(nullptr)},
            {"version", Optional(f.version)}}},
          {"phases", phases},
          {"document", host.document ? *host.document : json(nullptr)}};
}

// Needs phase.shared to be set, which PhaseWithShared checks before the call.
json SharedJson(const FleetResults& results, const FleetPhase& phase) {
  const SharedFigures& f = *phase.shared;
  // Goes through phase.hosts to reach the name, because s.host is a position in the phase's list
  // and not in the fleet's.
  const auto share = [&](const HostShare& s) {
    return json{{"host", results.hosts[phase.hosts[s.host]].name}, {"mb_per_s", s.mb_per_s}};
  };
  json shares = json::array();
  for (const HostShare& s : f.shares) shares.push_back(share(s));
  // One test stands for the whole window: Jain's index, the slowest and the fastest are read
  // whenever there is a stonewall rate, so they must be set along with it.
  const bool window = f.stonewall.has_value();
  return {{"aggregate", f.aggregate},
          {"stonewall", window ? json(*f.stonewall) : json(nullptr)},
          {"stonewall_seconds", window ? json(static_cast<double>(f.window_ns) / 1e9) : json(nullptr)},
          {"jain_index", window ? json(*f.jain) : json(nullptr)},
          {"min", window ? share(*f.slowest) : json(nullptr)},
          {"max", window ? share(*f.fastest) : json(nullptr)},
          {"min_over_max", window && f.fastest->mb_per_s > 0
                               ? json(f.slowest->mb_per_s / f.fastest->mb_per_s)
                               : json(nullptr)},
          {"hosts", shares}};
}

json PhaseJson(const FleetResults& results, const FleetPhase& phase) {
  // Here h is an index into the fleet's hosts. HostPhase finds an entry because slowest and
  // fastest are picked from the hosts that measured the phase.
  const auto extreme = [&](std::size_t h) {
    return json{{"host", results.hosts[h].name},
                {"mb_per_s", HostPhase(results.hosts[h], phase)->statistics.mean}};
  };
  const std::optional<FleetPhaseFigures>& f = phase.figures;
  return {{"label", phase.label},
          {"buffer_size", phase.buffer_size},
          {"hosts", phase.hosts.size()},
          {"median", f ? json(f->median) : json(nullptr)},
          {"scaled_mad", f ? json(f->scaled_mad) : json(nullptr)},
          {"relative_spread", f && f->median != 0 ? json(f->scaled_mad / f->median) : json(nullptr)},
          {"min", extreme(phase.slowest)},
          {"max", extreme(phase.fastest)}};
}

// The fleet's phase, with its shared figures in a shared run.
json PhaseWithShared(const FleetResults& results, const FleetPhase& phase) {
  json members = PhaseJson(results, phase);
  if (phase.shared) members["shared"] = SharedJson(results, phase);
  return members;
}

}  // namespace

json FleetDocument(const FleetResults& results, const json& about) {
  json fleet = {{"tool", "korvex-cli"}, {"version", KORVEX_VERSION}};
  // A member of `about` named "tool" or "version" replaces the value set above, while the counts
  // set further down replace any member of the same name.
  for (const auto& [name, value] : about.items()) fleet[name] = value;
  // The lists are made as arrays at once, because a default JSON value is null and a list that got
  // no host would be written so.
  json verdict = {{"slow", json::array()}, {"fast", json::array()}, {"failed", json::array()}};
  json hosts = json::array();
  std::size_t ok = 0;
  for (const FleetHost& host : results.hosts) {
    hosts.push_back(HostJson(host));
    const std::string v = HostVerdictOf(host);
    if (host.status == "ok") ++ok;
    if (v == "slow" || v == "fast") verdict[v].push_back(host.name);
    // "failed" takes every status but "ok", so an unreachable or interrupted host is listed here
    // too.
    if (host.status != "ok") verdict["failed"].push_back(host.name);
  }
  fleet["hosts"] = results.hosts.size();
  fleet["hosts_ok"] = ok;
  fleet["hosts_failed"] = results.hosts.size() - ok;
  if (const std::optional<FleetStart>& start = results.start) {
    fleet["start"] = {{"start_at", WallTimeText(start->start_at)},
                      {"spread_ns", start->spread_ns},
                      {"latest", {{"host", results.hosts[start->latest].name},
                                  {"late_ns", start->latest_late_ns}}}};
  }
  json phases = json::array();
  for (const FleetPhase& phase : results.phases) phases.push_back(PhaseWithShared(results, phase));
  return {{"fleet", fleet}, {"phases", phases}, {"hosts", hosts}, {"verdict", verdict}};
}

}  // namespace korvex
