/*
 * Turns run documents into hosts and judges the hosts against each other. HostFromDocument reads
 * one document into facts, start, rate statistics and pass spans. JudgeFleet then takes all the
 * hosts, decides whether they ran together, groups their phases by label and buffer size, and
 * writes each judgement back into the host it belongs to. Within a phase, the lists of hosts,
 * measurements, statistics and spans run in the same order, and position is what ties them
 * together. HostVerdictOf sums up a host from those judgements, so it has to be called after
 * JudgeFleet.
 */
#include "reports/FleetResults.h"

#include <algorithm>

#include "platform/values/WallTime.h"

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
  // The values follow the order of the struct's members; free_bytes starts as none and is filled
  // in below when the document has a whole number for it.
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

// The run's start time and start, when its document has a schedule that reads.
std::optional<FleetHostStart> StartOf(const json& document) {
  const std::optional<std::int64_t> start_at =
      ParseWallTime(TextAt(document, json::json_pointer("/schedule/start_at")));
  const std::optional<std::int64_t> started =
      ParseWallTime(TextAt(document, json::json_pointer("/schedule/started")));
  // Half a schedule counts as none, so a host with a start has both times.
  if (!start_at || !started) return std::nullopt;
  return FleetHostStart{*start_at, *started};
}

// Each pass's span since the Unix epoch from its start_ns and end_ns; none when a pass lacks them.
std::vector<PassSpan> SpansOf(const json& passes, const std::optional<FleetHostStart>& start) {
  std::vector<PassSpan> spans;
  if (!start) return spans;
  for (const json& pass : passes) {
    // One pass without its times drops the spans of the whole phase, so that a partial list is
    // never taken for all the host's passes.
    if (!pass.contains("start_ns") || !pass.contains("end_ns")) return {};
    // The passes' times count from the planned start_at, not from when the run started: with
    // start_at 1,000, a pass from 50 to 250 spans 1,050 to 1,250.
    spans.push_back({start->start_at + pass["start_ns"].get<std::int64_t>(),
                     start->start_at + pass["end_ns"].get<std::int64_t>(),
                     pass.value("bytes", std::int64_t{0})});
  }
  return spans;
}

// A shared run's start: the earliest start time, and the spread of the hosts' starts.
FleetStart StartOfFleet(const std::vector<FleetHost>& hosts) {
  FleetStart start{0, 0, 0, 0};
  std::int64_t first = 0, last = 0;
  bool any = false;
  for (std::size_t h = 0; h < hosts.size(); ++h) {
    if (hosts[h].status != "ok") continue;
    // Valid only after IsShared has returned true, which means each "ok" host has a start.
    const FleetHostStart& own = *hosts[h].start;
    if (!any || own.start_at < start.start_at) start.start_at = own.start_at;
    if (!any || own.started < first) first = own.started;
    // The latest host is the one with the greatest start, and its lateness is against its own
    // start time. Hosts told 1,000 that start at 1,005 and 1,030 give a spread of 25 and a
    // lateness of 30. On a tie the earlier host in the list stays.
    if (!any || own.started > last) {
      last = own.started;
      start.latest = h;
      start.latest_late_ns = own.started - own.start_at;
    }
    any = true;
  }
  start.spread_ns = last - first;
  return start;
}

// Whether the hosts tested together: two or more with a result, each given a start time.
bool IsShared(const std::vector<FleetHost>& hosts) {
  std::size_t ok = 0;
  for (const FleetHost& host : hosts) {
    if (host.status != "ok") continue;
    // One good host without a start time makes the whole run unshared; hosts without a result have
    // no say.
    if (!host.start) return false;
    ++ok;
  }
  return ok >= 2;
}

}  // namespace

FleetHost HostFromDocument(const std::string& name, const json& document) {
  // The facts are read before the error check, so a failed run still tells where it ran.
  FleetHost host{name, "ok", "", FactsOf(document), {}, document, StartOf(document)};
  if (document.contains("error")) {
    host.status = "failed";
    host.cause = TextAt(document, json::json_pointer("/error"));
    if (const std::string cause = TextAt(document, json::json_pointer("/cause")); !cause.empty()) {
      host.cause += " Cause: " + cause;
    }
    return host;
  }
  // From here on the document must be complete: at() throws when a member is missing.
  for (const json& phase : document.at("phases")) {
    std::vector<double> rates;
    for (const json& pass : phase.at("passes")) rates.push_back(pass.at("mb_per_s").get<double>());
    // A phase without passes is left out, so DescribeRates gets at least one rate.
    if (rates.empty()) continue;
    host.phases.push_back({phase.at("label").get<std::string>(),
                           phase.at("buffer_size").get<std::int64_t>(), DescribeRates(rates),
                           std::nullopt, SpansOf(phase.at("passes"), host.start)});
  }
  return host;
}

// Returns the first match when a host has the same label and size twice. The pointer is into
// host.phases and lasts only as long as that vector is left unchanged.
const FleetHostPhase* HostPhase(const FleetHost& host, const FleetPhase& phase) {
  for (const FleetHostPhase& own : host.phases) {
    if (own.label == phase.label && own.buffer_size == phase.buffer_size) return &own;
  }
  return nullptr;
}

FleetResults JudgeFleet(std::vector<FleetHost> hosts) {
  FleetResults results{std::move(hosts), {}, std::nullopt};
  if (IsShared(results.hosts)) results.start = StartOfFleet(results.hosts);
  for (std::size_t h = 0; h < results.hosts.size(); ++h) {
    for (const FleetHostPhase& phase : results.hosts[h].phases) {
      auto found = std::find_if(results.phases.begin(), results.phases.end(), [&](const FleetPhase& p) {
        return p.label == phase.label && p.buffer_size == phase.buffer_size;
      });
      if (found == results.phases.end()) {
        // The host index stands in for slowest and fastest until the means are compared below.
        results.phases.push_back({phase.label, phase.buffer_size, {}, std::nullopt, h, h, std::nullopt});
        // push_back may move the vector's storage, so the iterator is taken afresh.
        found = results.phases.end() - 1;
      }
      // A host that lists the phase twice is entered once, which keeps one measurement per host.
      if (std::find(found->hosts.begin(), found->hosts.end(), h) == found->hosts.end()) {
        found->hosts.push_back(h);
      }
    }
  }
  for (FleetPhase& phase : results.phases) {
    std::vector<FleetHostPhase*> measured;
    for (const std::size_t h : phase.hosts) {
      const FleetHostPhase* own = HostPhase(results.hosts[h], phase);
      // HostPhase gives a const pointer; this loop finds the same entry in writable form, so that
      // the judgement can be stored in it.
      for (FleetHostPhase& same : results.hosts[h].phases) {
        if (&same == own) measured.push_back(&same);
      }
    }
    std::vector<RateStatistics> statistics;
    for (const FleetHostPhase* own : measured) statistics.push_back(own->statistics);
    const auto by_mean = [](const RateStatistics& a, const RateStatistics& b) {
      return a.mean < b.mean;
    };
    // Every phase has at least one host, so both iterators can be read. With equal means the first
    // host is the slowest and the last one the fastest.
    const auto [lowest, highest] = std::minmax_element(statistics.begin(), statistics.end(), by_mean);
    phase.slowest = phase.hosts[static_cast<std::size_t>(lowest - statistics.begin())];
    phase.fastest = phase.hosts[static_cast<std::size_t>(highest - statistics.begin())];
    // Comes before the early `continue` below, so a shared run with too few hosts to judge still
    // gets its shared figures.
    if (results.start) {
      std::vector<std::vector<PassSpan>> spans;
      for (const FleetHostPhase* own : measured) spans.push_back(own->spans);
      phase.shared = DescribeShared(spans);
    }
    phase.figures = JudgeHosts(statistics);
    if (!phase.figures) continue;
    for (std::size_t i = 0; i < measured.size(); ++i) {
      // Judgement i belongs to measurement i, since the statistics were passed in the order of
      // `measured`.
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
  // Slow wins over fast: a host that is slow in one phase and fast in another is reported as slow.
  return any(HostVerdict::Slow) ? "slow" : any(HostVerdict::Fast) ? "fast" : "ok";
}

bool EveryHostOk(const FleetResults& results) {
  // True for a fleet without hosts, as all_of is on an empty range.
  return std::all_of(results.hosts.begin(), results.hosts.end(),
                     [](const FleetHost& host) { return host.status == "ok"; });
}

}  // namespace korvex
