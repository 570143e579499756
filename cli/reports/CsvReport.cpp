/*
 * Flattens the results document into CSV, repeating the phase's name and buffer size on each of
 * its passes; a phase without passes adds no row.
 */
#include "cli/reports/CsvReport.h"

#include "cli/reports/PhaseFigures.h"

namespace korvex {

std::string CsvField(const std::string& text) {
  if (text.find_first_of("\",\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  // Doubling keeps an inner quote from ending the field: 5" disk becomes "5"" disk".
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string CsvText(const nlohmann::ordered_json& document) {
  std::string text = "phase,buffer_size,pass,bytes,nanoseconds,mb_per_s,mib_per_s\r\n";
  for (const auto& phase : document.at("phases")) {
    const std::string head = CsvField(PhaseKey(phase)) + "," + phase.at("buffer_size").dump();
    for (const auto& pass : phase.at("passes")) {
      text += head;
      for (const char* figure : {"pass", "bytes", "nanoseconds", "mb_per_s", "mib_per_s"}) {
        text += "," + pass.at(figure).dump();
      }
      text += "\r\n";
    }
  }
  return text;
}

}  // namespace korvex
