#include "reports/FleetReports.h"
#include "reports/RunDocument.h"

namespace korvex {
namespace {

using json = nlohmann::ordered_json;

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

json PhaseJson(const FleetResults& results, const FleetPhase& phase) {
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

}  // namespace

json FleetDocument(const FleetResults& results, const json& about) {
  json fleet = {{"tool", "korvex-cli"}, {"version", KORVEX_VERSION}};
  for (const auto& [name, value] : about.items()) fleet[name] = value;
  json verdict = {{"slow", json::array()}, {"fast", json::array()}, {"failed", json::array()}};
  json hosts = json::array();
  std::size_t ok = 0;
  for (const FleetHost& host : results.hosts) {
    hosts.push_back(HostJson(host));
    const std::string v = HostVerdictOf(host);
    if (host.status == "ok") ++ok;
    if (v == "slow" || v == "fast") verdict[v].push_back(host.name);
    if (host.status != "ok") verdict["failed"].push_back(host.name);
  }
  fleet["hosts"] = results.hosts.size();
  fleet["hosts_ok"] = ok;
  fleet["hosts_failed"] = results.hosts.size() - ok;
  json phases = json::array();
  for (const FleetPhase& phase : results.phases) phases.push_back(PhaseJson(results, phase));
  return {{"fleet", fleet}, {"phases", phases}, {"hosts", hosts}, {"verdict", verdict}};
}

}  // namespace korvex
