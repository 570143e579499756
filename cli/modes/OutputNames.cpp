#include "cli/modes/OutputNames.h"

#include "engine/SameFileCheck.h"
#include "engine/TempFileName.h"
#include "platform/errors/Exceptions.h"
#include "platform/files/FileStream.h"
#include "platform/os/SystemError.h"
#include "reports/SweepChart.h"

namespace korvex {
namespace {

std::string IsTempFileText(const std::string& temp_file) {
  return "It is the temp file \"" + AbsolutePath(temp_file) + "\", which runs make and remove";
}

}  // namespace

void RefuseOutputNames(CliOptions& options) {
  const std::string temp_file = TempFileName(options.temp_path);
  const std::string history = options.history;
  std::string why;
  if (DenoteOneFile(history, options.test_file)) {
    why = IsTestFileText(options.test_file);
  } else if (DenoteOneFile(history, temp_file)) {
    why = IsTempFileText(temp_file);
  }
  if (!why.empty()) {
    options.history.clear();
    throw EFOpenError(FileErrorText("Cannot open", history, why));
  }
  if (!options.sweep || options.chart.empty()) return;
  const std::string& chart = options.chart;
  RefuseTestFileName(options.test_file, chart);
  if (DenoteOneFile(chart, history)) {
    options.history.clear();
    throw EFCreateError(FileErrorText(
        "Cannot create", chart,
        "It is the history file \"" + AbsolutePath(history) + "\", which runs add to"));
  }
  if (DenoteOneFile(chart, temp_file)) {
    throw EFCreateError(FileErrorText("Cannot create", chart, IsTempFileText(temp_file)));
  }
  CheckNewFileName(chart, IsSweepChart);
}

}  // namespace korvex
