/*
 * Runs the buffer-size sweep and reports it: SweepBufferSizes measures and hands each finished row
 * to a callback, which prints the row and keeps it. The kept rows feed the chart, drawn once the
 * sweep has ended. One phase list shapes measuring, table and chart, so their columns agree.
 */
#include "cli/modes/Sweep.h"

#include <string>
#include <vector>

#include "engine/BufferSweep.h"
#include "engine/TempFileName.h"
#include "helpers/HelperVarnask.h"
#include "platform/files/FileStream.h"
#include "reports/SweepChart.h"
#include "reports/SweepTable.h"

namespace korvex {
namespace {

std::string ChartSubtitle(const CliOptions& options) {
  std::string subtitle = "Test file " + options.test_file + " (" +
                         FormatSize(FileSizeByName(options.test_file)) + "), passes: " +
                         options.passes;
  if (options.write_test) subtitle += ", raw size: " + options.raw_size + " MB";
  if (options.uncached) subtitle += ", uncached";
  return subtitle;
}

}  // namespace

RunEnd RunSweep(ConsoleHost& host, const CliOptions& options, const RunOptions& run_options) {
  // The range is dereferenced unchecked, so the caller must have seen that options.sweep is set.
  const SweepSettings settings{options.sweep->from, options.sweep->to,
                               SweepPhases(options.all_methods, options.write_test), run_options};
  std::vector<SweepRow> rows;
  const auto row_done = [&](const SweepRow& row) {
    // Empty rows mark the first call, so the push_back must stay after this test.
    if (rows.empty()) host.AppendLine(SweepTableHeader(settings.phases));
    host.AppendLine(SweepTableRow(settings.phases, row));
    rows.push_back(row);
  };
  const RunEnd end =
      SweepBufferSizes(host, options.test_file, TempFileName(options.temp_path), settings, row_done);
  // The rows done so far stay printed, but a partial sweep gets no chart.
  if (end == RunEnd::BlockOpenFailed) {
    host.AppendLine(kBlockOpenFailedLine);
    return end;
  }
  if (!options.chart.empty()) {
    WriteNewFile(options.chart, SweepChartSvg(settings.phases, rows, ChartSubtitle(options)),
                 IsSweepChart);
  }
  return end;
}

}  // namespace korvex
