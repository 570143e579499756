/*
 * Turns a run's results into CSV text: the header, then a row for each pass, phase by phase in the
 * order stored. CsvText joins the rows that CsvRow builds, and CsvRow passes the label through
 * CsvField.
 */
#include "reports/CsvReport.h"

#include "reports/RunDocument.h"

namespace korvex {

std::string CsvField(const std::string& text) {
  if (text.find_first_of("\",\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  // An inner quote is doubled: a"b becomes "a""b".
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// The names must keep the order in which CsvRow writes its fields.
std::string CsvHeader() { return "phase,buffer_size,pass,bytes,nanoseconds,mb_per_s,mib_per_s\r\n"; }

std::string CsvRow(const PhaseResults& phase, const PhaseResults::Pass& pass) {
  return CsvField(phase.label) + "," + std::to_string(phase.buffer_size) + "," +
         std::to_string(pass.pass) + "," + std::to_string(pass.bytes) + "," +
         std::to_string(pass.nanoseconds) + "," + NumberText(pass.mb_per_s) + "," +
         NumberText(pass.mib_per_s) + "\r\n";
}

std::string CsvText(const RunResults& results) {
  std::string text = CsvHeader();
  for (const PhaseResults& phase : results.phases) {
    for (const PhaseResults::Pass& pass : phase.passes) text += CsvRow(phase, pass);
  }
  return text;
}

}  // namespace korvex
