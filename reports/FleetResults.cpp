#include "reports/FleetResults.h"

#include <algorithm>

namespace korvex {
namespace {

using json = nlohmann::ordered_json;

// The text at `path` in `value`, or "" where it is missing or no text.
std::string TextAt(const json& value, const json::json_pointer& path) {
  return value.contains(path) && value[path].is_string() ? value[path].get<std::string>() : "";
}

FleetHostFacts FactsOf(const json& document) {
  const json metadata = document.value("metadata", json::object());
  const json::json_pointer file_system("/temp_folder/file_system");
  FleetHostFacts facts{TextAt(metadata, json::json_pointer("/host")),
                       TextAt(metadata, json::json_pointer("/kernel")),
                       TextAt(metadata, json::json_pointer("/cpu/model")),
                       TextAt(metadata, file_system / "device" / "model"),
                       TextAt(metadata, file_system / "type"),
                       std::nullopt,
                       TextAt(metadata, json::json_pointer("/version"))};
  if (facts.device_model.empty()) facts.device_model = TextAt(metadata, file_system / "device" / "name");
  if (metadata.contains(file_system / "free_bytes") &&
      metadata[file_system / "free_bytes"].is_number_integer()) {
    facts.free_bytes = metadata[file_system / "free_bytes"].get<std::int64_t>();
  }
  return facts;
}

}  // namespace

FleetHost HostFromDocument(const std::string& name, const json& document) {
  FleetHost host{name, "ok", "", FactsOf(document), {}, document};
  if (document.contains("error")) {
    host.status = "failed";
    host.cause = TextAt(document, json::json_pointer("/error"));
    if (const std::string cause = TextAt(document, json::json_pointer("/cause")); !cause.empty()) {
      host.cause += " Cause: " + cause;
    }
    return host;
  }
  for (const json& phase : document.at("phases")) {
    std::vector<double> rates;
    for (const json& pass : phase.at("passes")) rates.push_back(pass.at("mb_per_s").get<double>());
    if (rates.empty()) continue;
    host.phases.push_back({phase.at("label").get<std::string>(),
                           phase.at("buffer_size").get<std::int64_t>(), DescribeRates(rates),
                           std::nullopt});
  }
  return host;
}

const FleetHostPhase* HostPhase(const FleetHost& host, const FleetPhase& phase) {
  for (const FleetHostPhase& own : host.phases) {
    if (own.label == phase.label && own.buffer_size == phase.buffer_size) return &own;
  }
  return nullptr;
}

FleetResults JudgeFleet(std::vector<FleetHost> hosts) {
  FleetResults results{std::move(hosts), {}};
  for (std::size_t h = 0; h < results.hosts.size(); ++h) {
    for (const FleetHostPhase& phase : results.hosts[h].phases) {
      auto found = std::find_if(results.phases.begin(), results.phases.end(), [&](const FleetPhase& p) {
        return p.label == phase.label && p.buffer_size == phase.buffer_size;
      });
      if (found == results.phases.end()) {
        results.phases.push_back({phase.label, phase.buffer_size, {}, std::nullopt, h, h});
        found = results.phases.end() - 1;
      }
      if (std::find(found->hosts.begin(), found->hosts.end(), h) == found->hosts.end()) {
        found->hosts.push_back(h);
      }
    }
  }
  for (FleetPhase& phase : results.phases) {
    std::vector<FleetHostPhase*> measured;
    for (const std::size_t h : phase.hosts) {
      const FleetHostPhase* own = HostPhase(results.hosts[h], phase);
      for (FleetHostPhase& same : results.hosts[h].phases) {
        if (&same == own) measured.push_back(&same);
      }
    }
    std::vector<RateStatistics> statistics;
    for (const FleetHostPhase* own : measured) statistics.push_back(own->statistics);
    const auto by_mean = [](const RateStatistics& a, const RateStatistics& b) {
      return a.mean < b.mean;
    };
    const auto [lowest, highest] = std::minmax_element(statistics.begin(), statistics.end(), by_mean);
    phase.slowest = phase.hosts[static_cast<std::size_t>(lowest - statistics.begin())];
    phase.fastest = phase.hosts[static_cast<std::size_t>(highest - statistics.begin())];
    phase.figures = JudgeHosts(statistics);
    if (!phase.figures) continue;
    for (std::size_t i = 0; i < measured.size(); ++i) {
      measured[i]->judgement = phase.figures->judgements[i];
    }
  }
  return results;
}

std::string HostVerdictOf(const FleetHost& host) {
  if (host.status != "ok") return host.status;
  const auto any = [&](HostVerdict verdict) {
    return std::any_of(host.phases.begin(), host.phases.end(), [&](const FleetHostPhase& phase) {
      return phase.judgement && phase.judgement->verdict == verdict;
    });
  };
  return any(HostVerdict::Slow) ? "slow" : any(HostVerdict::Fast) ? "fast" : "ok";
}

bool EveryHostOk(const FleetResults& results) {
  return std::all_of(results.hosts.begin(), results.hosts.end(),
                     [](const FleetHost& host) { return host.status == "ok"; });
}

}  // namespace korvex
