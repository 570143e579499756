/*
 * Lays the judged fleet out as plain text for a terminal. FleetText writes the count of hosts,
 * then the tables of rates and phases with their legend, the shared run's table when there is a
 * start, and last the table of hosts and a closing sentence. Each table is built as rows of text
 * with the headings first, and FormatTable gets one alignment letter per column. A figure that
 * doesn't exist is shown as "-", so a row has as many cells as its heading.
 */
#include <cmath>

#include "helpers/HelperVarnask.h"
#include "platform/values/WallTime.h"
#include "reports/FleetReports.h"
#include "reports/TextTable.h"

namespace korvex {
namespace {

std::string Dash(const std::string& text) { return text.empty() ? "-" : text; }

// Takes a share and not a percentage: 0.123 gives "+12.3%". A negative number brings its own sign,
// and zero gets none.
std::string Percent(double share) {
  return (share > 0 ? "+" : "") + FixedText(100 * share, 1) + "%";
}

// Only the label is shown, so phases that differ just in buffer size stand in separate rows under
// the same label if their labels are equal.
std::string RatesTable(const FleetResults& results) {
  std::vector<std::vector<std::string>> rows = {
      {"Host", "Phase", "MB/s", "95% interval", "Deviation", "Robust z", "Verdict"}};
  for (const FleetHost& host : results.hosts) {
    for (const FleetHostPhase& phase : host.phases) {
      const RateStatistics& s = phase.statistics;
      const std::optional<HostJudgement>& j = phase.judgement;
      rows.push_back(
          {host.name, phase.label, FixedText(s.mean, 1),
           s.interval ? FixedText(s.interval->low, 1) + ".." + FixedText(s.interval->high, 1) : "-",
           j ? Percent(j->deviation) : "-",
           j && j->robust_z ? FixedText(*j->robust_z, 1) : "-",
           j ? HostVerdictText(j->verdict) : "-"});
    }
  }
  // Seven letters for seven columns; a column added to the heading needs a letter here and a cell
  // in each row.
  return FormatTable(rows, "llrlrrl");
}

std::string PhasesTable(const FleetResults& results) {
  std::vector<std::vector<std::string>> rows = {
      {"Phase", "Hosts", "Median", "Scaled MAD", "Spread", "Slowest", "Fastest"}};
  for (const FleetPhase& phase : results.phases) {
    // Takes an index into the fleet's hosts that must come from phase.hosts, as slowest and
    // fastest do; otherwise HostPhase would return null.
    const auto mean_of = [&](std::size_t h) {
      return FixedText(HostPhase(results.hosts[h], phase)->statistics.mean, 1) + " (" +
             results.hosts[h].name + ")";
    };
    const std::optional<FleetPhaseFigures>& f = phase.figures;
    rows.push_back({phase.label, std::to_string(phase.hosts.size()),
                    f ? FixedText(f->median, 1) : "-", f ? FixedText(f->scaled_mad, 1) : "-",
                    f && f->median != 0 ? FixedText(100 * f->scaled_mad / f->median, 1) + "%" : "-",
                    mean_of(phase.slowest), mean_of(phase.fastest)});
  }
  return FormatTable(rows, "lrrrrll");
}

// Lists every host, with or without a result, so the cause of a failure can be found here when the
// other tables have no row for the host.
std::string HostsTable(const FleetResults& results) {
  std::vector<std::vector<std::string>> rows = {{"Host", "Status", "Verdict", "Host name",
                                                 "Kernel", "CPU", "Device", "File system", "Free",
                                                 "Version", "Cause"}};
  for (const FleetHost& host : results.hosts) {
    const FleetHostFacts& f = host.facts;
    rows.push_back({host.name, host.status, HostVerdictOf(host), Dash(f.host_name),
                    Dash(f.kernel), Dash(f.cpu), Dash(f.device_model), Dash(f.file_system),
                    f.free_bytes ? FormatSize(*f.free_bytes) : "-", Dash(f.version),
                    Dash(host.cause)});
  }
  return FormatTable(rows, "lllllllllll");
}

// 2,500,000 ns gives "2.5 ms".
std::string Milliseconds(std::int64_t ns) { return FixedText(static_cast<double>(ns) / 1e6, 1) + " ms"; }

// A shared run's start and, per phase, the aggregate, stonewall and fairness figures.
std::string SharedTable(const FleetResults& results) {
  // Call this only when results.start is set; JudgeFleet then gives each phase its shared figures
  // too, which the loop below reads without a check.
  const FleetStart& start = *results.start;
  std::string text = "Shared: every host started within " + Milliseconds(start.spread_ns) +
                     " (the last, " + results.hosts[start.latest].name + ", " +
                     Milliseconds(start.latest_late_ns) + " after " +
                     WallTimeText(start.start_at) + ")\n";
  // Later than a wake-up's delay: the host was not ready by the start time.
  constexpr std::int64_t kLateNs = 100'000'000;
  // Looks only at the host that started last, and a delay of exactly 100 ms is not yet late.
  if (start.latest_late_ns > kLateNs) {
    text += "Late: " + results.hosts[start.latest].name +
            " was not ready at the start time; a longer --start-lead lets every host get ready\n";
  }
  text += "\n";
  std::vector<std::vector<std::string>> rows = {
      {"Phase", "Hosts", "Aggregate", "Stonewall", "Window", "Jain", "Min/max"}};
  for (const FleetPhase& phase : results.phases) {
    const SharedFigures& f = *phase.shared;
    std::string min_max = "-";
    // Guards the division: "-" is kept when the window has no rates or the fastest is zero. Rates
    // of 80 and 100 give "0.80" with the names of both hosts.
    if (f.slowest && f.fastest->mb_per_s > 0) {
      min_max = FixedText(f.slowest->mb_per_s / f.fastest->mb_per_s, 2) + " (" +
                results.hosts[phase.hosts[f.slowest->host]].name + "/" +
                results.hosts[phase.hosts[f.fastest->host]].name + ")";
    }
    rows.push_back({phase.label, std::to_string(phase.hosts.size()), FixedText(f.aggregate, 1),
                    f.stonewall ? FixedText(*f.stonewall, 1) : "-",
                    f.stonewall ? FixedText(static_cast<double>(f.window_ns) / 1e9, 3) + " s" : "-",
                    f.jain ? FixedText(*f.jain, 3) : "-", min_max});
  }
  return text + FormatTable(rows, "lrrrrrl") +
         "Aggregate: every host's bytes over the first start to the last end; stonewall: the\n"
         "bytes moved while every host was in the phase, over that window; Jain's index of the\n"
         "hosts' rates in it (1: equal shares) and the slowest over the fastest; \"-\": the\n"
         "hosts were never in the phase all at once\n\n";
}

// "Slow: h02. Fast: h07. No result: h03 (unreachable), h04 (failed)." or "Every host gave a
// result; none stands out."
std::string Closing(const FleetResults& results) {
  std::string slow, fast, missing;
  const auto add = [](std::string& list, const std::string& item) {
    list += (list.empty() ? "" : ", ") + item;
  };
  for (const FleetHost& host : results.hosts) {
    // For a host without a result this is its status, so such a host goes into `missing` and not
    // into `slow` or `fast`.
    const std::string verdict = HostVerdictOf(host);
    if (host.status != "ok") add(missing, host.name + " (" + host.status + ")");
    if (verdict == "slow") add(slow, host.name);
    if (verdict == "fast") add(fast, host.name);
  }
  std::string text;
  if (!slow.empty()) text += "Slow: " + slow + ". ";
  if (!fast.empty()) text += "Fast: " + fast + ". ";
  if (!missing.empty()) text += "No result: " + missing + ". ";
  if (text.empty()) return "Every host gave a result; none stands out.\n";
  // Each part ends in a space to part it from the next; this drops the last one before the line
  // end.
  text.pop_back();
  return text + "\n";
}

}  // namespace

std::string FleetText(const FleetResults& results) {
  std::size_t ok = 0;
  for (const FleetHost& host : results.hosts) ok += host.status == "ok" ? 1 : 0;
  std::string text = "Fleet of " + std::to_string(results.hosts.size()) + " hosts: " +
                     std::to_string(ok) + " with a result, " +
                     std::to_string(results.hosts.size() - ok) + " without\n\n";
  // Without any measured phase the rate tables would be bare headings, so the text goes straight
  // to the hosts.
  if (!results.phases.empty()) {
    // The limits in this legend are fixed text, not read from the code that judges, so a change to
    // the limits there has to be made here as well.
    text += RatesTable(results) + "\n" + PhasesTable(results) +
            "Means of each host's pass rates in MB/s (1 MB = 1,000,000 bytes); slow or fast: "
            "beyond 3.5\nscaled MADs of the log rates and 5% of the median, with the host's own 95% "
            "interval clear of\nit; no verdict with fewer than 3 hosts in a phase\n\n";
    if (results.start) text += SharedTable(results);
  }
  return text + HostsTable(results) + "\n" + Closing(results);
}

}  // namespace korvex
