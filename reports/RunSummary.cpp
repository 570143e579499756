/*
 * Turns each phase's pass statistics into a row of text cells under a header row and has
 * FormatTable lay them out; a phase without statistics gets no row, and a spread or interval it
 * lacks prints as "-".
 */
#include "reports/RunSummary.h"

#include "platform/values/Units.h"
#include "reports/TextTable.h"

namespace korvex {

namespace {
// About 0.954, so a mean of 500.0 MB/s prints as 476.8 MiB/s.
constexpr double kMegabytesPerMebibyte = static_cast<double>(kMegabyte) / kMebibyte;
}  // namespace

std::string SummaryText(const RunResults& results) {
  std::vector<std::vector<std::string>> rows = {
      {"Phase", "MB/s", "MiB/s", "Median", "Min", "Max", "Spread", "95% interval", "Note"}};
  for (const PhaseResults& phase : results.phases) {
    const std::optional<RateStatistics> statistics = phase.Statistics();
    if (!statistics) continue;
    const RateStatistics& s = *statistics;
    rows.push_back({
        phase.label,
        FixedText(s.mean, 1),
        FixedText(s.mean * kMegabytesPerMebibyte, 1),
        FixedText(s.median, 1),
        FixedText(s.min, 1),
        FixedText(s.max, 1),
        s.relative_spread ? FixedText(*s.relative_spread * 100, 1) + "%" : "-",
        s.interval ? FixedText(s.interval->low, 1) + ".." + FixedText(s.interval->high, 1) : "-",
        s.warning,
    });
  }
  // One letter for each of a row's nine cells: a new column needs its letter here too.
  return FormatTable(rows, "lrrrrrrll") +
         "MB = 1,000,000 bytes, MiB = 1,048,576 (sizes in the header lines count 1,024); "
         "Median, Min, Max and the 95% interval of the mean (Student's t) in MB/s\n";
}

}  // namespace korvex
