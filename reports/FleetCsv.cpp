#include "reports/CsvReport.h"
#include "reports/FleetReports.h"
#include "reports/RunDocument.h"

namespace korvex {

std::string FleetCsv(const FleetResults& results) {
  std::string text =
      "host,status,phase,buffer_size,mean,interval_low,interval_high,warning,deviation,robust_z,"
      "verdict,cause\r\n";
  for (const FleetHost& host : results.hosts) {
    const std::string head = CsvField(host.name) + "," + CsvField(host.status) + ",";
    if (host.phases.empty()) text += head + ",,,,,,,,," + CsvField(host.cause) + "\r\n";
    for (const FleetHostPhase& phase : host.phases) {
      const RateStatistics& s = phase.statistics;
      const std::optional<HostJudgement>& j = phase.judgement;
      text += head + CsvField(phase.label) + "," + std::to_string(phase.buffer_size) + "," +
              NumberText(s.mean) + "," + (s.interval ? NumberText(s.interval->low) : "") + "," +
              (s.interval ? NumberText(s.interval->high) : "") + "," + s.warning + "," +
              (j ? NumberText(j->deviation) : "") + "," +
              (j && j->robust_z ? NumberText(*j->robust_z) : "") + "," +
              (j ? HostVerdictText(j->verdict) : "") + "," + CsvField(host.cause) + "\r\n";
    }
  }
  return text;
}

}  // namespace korvex
