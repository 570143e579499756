/*
 * Writes the fleet as CSV, one row per host and phase, with the columns that don't apply left
 * empty. Whether the results have a start decides both the longer header and the four extra fields
 * of each row, so every row has 13 fields, or 17 in a shared run. FleetCsv walks the hosts and
 * calls SharedFields to end each row with the figures of the matching fleet phase.
 */
#include "reports/CsvReport.h"
#include "reports/FleetReports.h"
#include "reports/RunDocument.h"

namespace korvex {

namespace {

// In a shared run, the host's rate in the phase's stonewall window and the phase's aggregate,
// stonewall and Jain's index (each "" where there is none): ",W,A,S,J"; "" in any other run.
std::string SharedFields(const FleetResults& results, std::size_t h, const FleetHostPhase* own) {
  // Tests the same condition as the header in FleetCsv; the two must change together or the rows
  // lose step with the column names.
  if (!results.start) return "";
  if (own == nullptr) return ",,,,";
  for (const FleetPhase& phase : results.phases) {
    // Compares addresses, not labels. HostPhase gives the host's first entry of a label and size,
    // so a repeated entry matches nothing and gets four empty fields.
    if (HostPhase(results.hosts[h], phase) != own) continue;
    const SharedFigures& f = *phase.shared;
    std::string window;
    for (const HostShare& share : f.shares) {
      // A share's host is a position in phase.hosts, which in turn holds the index into the
      // fleet's hosts: with hosts {0, 2}, share 1 is fleet host 2.
      if (phase.hosts[share.host] == h) window = NumberText(share.mb_per_s);
    }
    return "," + window + "," + NumberText(f.aggregate) + "," +
           (f.stonewall ? NumberText(*f.stonewall) : "") + "," + (f.jain ? NumberText(*f.jain) : "");
  }
  return ",,,,";
}

}  // namespace

std::string FleetCsv(const FleetResults& results) {
  std::string text =
      "host,status,phase,buffer_size,mean,interval_low,interval_high,warning,deviation,robust_z,"
      "verdict,cause,cpu";
  text += results.start ? ",window_mb_per_s,aggregate,stonewall,jain_index\r\n" : "\r\n";
  for (std::size_t h = 0; h < results.hosts.size(); ++h) {
    const FleetHost& host = results.hosts[h];
    const std::string head = CsvField(host.name) + "," + CsvField(host.status) + ",";
    if (host.phases.empty()) {
      // After the status, nine commas pass over the nine columns from phase to verdict, which puts
      // the cause in the twelfth. A column added before the cause needs one more here.
      text += head + ",,,,,,,,," + CsvField(host.cause) + "," + CsvField(host.facts.cpu) +
              SharedFields(results, h, nullptr) + "\r\n";
    }
    for (const FleetHostPhase& phase : host.phases) {
      const RateStatistics& s = phase.statistics;
      const std::optional<HostJudgement>& j = phase.judgement;
      text += head + CsvField(phase.label) + "," + std::to_string(phase.buffer_size) + "," +
              NumberText(s.mean) + "," + (s.interval ? NumberText(s.interval->low) : "") + "," +
              (s.interval ? NumberText(s.interval->high) : "") + "," + s.warning + "," +
              (j ? NumberText(j->deviation) : "") + "," +
              (j && j->robust_z ? NumberText(*j->robust_z) : "") + "," +
              (j ? HostVerdictText(j->verdict) : "") + "," + CsvField(host.cause) + "," +
              CsvField(host.facts.cpu) + SharedFields(results, h, &phase) + "\r\n";
    }
  }
  return text;
}

}  // namespace korvex
