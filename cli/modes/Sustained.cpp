#include "cli/modes/Sustained.h"

#include <cstdio>
#include <optional>

#include "cli/host/ExitStatus.h"
#include "cli/host/StandardOutput.h"
#include "cli/options/OptionTable.h"
#include "cli/options/SustainedOptions.h"
#include "engine/results/RunFacts.h"
#include "engine/sustained/SustainedRun.h"
#include "platform/errors/Exceptions.h"
#include "platform/files/NewFile.h"
#include "platform/os/Env.h"
#include "platform/os/Interruption.h"
#include "platform/os/SystemCodes.h"
#include "platform/os/SystemError.h"
#include "reports/History.h"
#include "reports/RunDocument.h"
#include "reports/SustainedChart.h"
#include "reports/SustainedReport.h"

namespace korvex {
namespace {

void Problem(const std::string& text) {
  std::fprintf(stderr, "korvex-cli: %s\n", text.c_str());
  std::fflush(stderr);
}

// Writes the chart to its file, replacing one there.
void WriteChart(const std::string& name, const std::string& svg) {
  std::FILE* file = std::fopen(name.c_str(), "wb");
  const bool written = file != nullptr &&
                       std::fwrite(svg.data(), 1, svg.size(), file) == svg.size();
  if ((file != nullptr && std::fclose(file) != 0) || !written) {
    throw EFCreateError(FileErrorText("Cannot create", name, "The chart could not be written"));
  }
}

// The file the run makes: its name, and what stood there before the run, if anything (a file
// the run refuses to replace, such as a link or another run's file, is never its own).
struct MadeName {
  std::string name;
  std::optional<FileId> before;
};

// The made file should be gone by now (the run removes it at the end, on an error and on a
// signal); when a file of the run's making is still there, one more try, and when that fails
// too, the user is told, as a fill left behind would leave the drive full. False then. What
// stood at the name before the run is left alone.
bool RemovedOrTold(const MadeName& made) {
  FileInfo info;
  Env& env = Env::Current();
  if (made.name.empty() || env.LookupLink(made.name.c_str(), info) != 0 ||
      (made.before && *made.before == info.id) || env.Remove(made.name.c_str()) == 0) {
    return true;
  }
  Problem(FileErrorText("Cannot remove", made.name, SystemMessage(LastSystemError())) +
          ". It holds the test's data: remove it by hand.");
  return false;
}

}  // namespace

int RunSustainedCli(const std::vector<std::string>& arguments) {
  std::string error;
  const auto options = ParseSustainedOptions(arguments, error);
  const auto usage_exit = UsageExit(options, error, "korvex-cli --sustained", SustainedUsage());
  if (usage_exit) return *usage_exit;
  CatchInterruptions();
  const SustainedInputs& inputs = options->run;
  const RunFacts facts = GatherRunFactsIn(
      inputs.surface_of.empty() ? inputs.device : inputs.surface_of, inputs.folder);
  std::optional<SustainedResults> results;
  std::string heading;
  MadeName made;  // the file the run makes, to be gone after it
  ExitStatus status;
  try {
    results = RunSustained(options->run, [&](const SustainedPlace& place) {
      // Only a file of the run's own making: never a surface's nor a device.
      const SustainedInputs& run = options->run;
      if (run.surface_of.empty() && run.device.empty() && !run.keep_file) {
        made.name = place.file;
        FileInfo there;
        if (Env::Current().LookupLink(made.name.c_str(), there) == 0) made.before = there.id;
      }
      heading = SustainedHeading(options->run, place);
      if (options->format == OutputFormat::Text) {
        WriteOutput(heading);
      } else {
        std::fputs(heading.c_str(), stderr);
      }
      if (options->run.direct && place.file_system.rfind("fuse", 0) == 0) {
        std::fprintf(stderr,
                     "Note: direct I/O on %s reaches the file system's daemon, which may "
                     "keep the data in a cache of its own.\n",
                     place.file_system.c_str());
      }
    });
    RaiseIfInterrupted();
  } catch (const EDirectIORefused&) {
    status = ShowFailure();
    Problem("Run with --buffered to measure through the page cache instead.");
  } catch (const EDeviceRefused&) {
    // The command line named a device that is not to be written: a usage error, nothing done.
    status = ShowFailure();
    status.code = kExitUsage;
  } catch (...) {
    status = ShowFailure();
    if (status.output_failed) return status.code;
  }
  if (!RemovedOrTold(made) && status.code == kExitDone) status.code = kExitFailed;
  std::string failure = status.failure.error;
  if (results && results->write && !results->write->error.empty()) {
    failure = results->write->error;
    for (const std::string& line : WriteProblems(*results)) Problem(line);
    status.code = kExitFailed;
  }
  const std::string problem = results ? CheckProblem(*results) : "";
  if (!problem.empty()) status.code = kExitFailed;
  const auto document = [&] {
    return SustainedDocument(inputs, options->size_text, results ? *results : SustainedResults{},
                             failure, facts, "korvex-cli");
  };
  try {
    if (options->format == OutputFormat::Json) {
      WriteOutput(DocumentText(document()));
    } else if (results) {
      WriteOutput(options->format == OutputFormat::Csv ? SustainedCsv(options->run, *results)
                                                       : SustainedText(*results));
    }
    if (results && !options->chart.empty()) {
      WriteChart(options->chart,
                 SustainedChartSvg(*results, static_cast<double>(options->run.slice_nanos) / 1e9,
                                   heading.substr(0, heading.size() - 1)));
    }
  } catch (...) {
    return ShowFailure().code;
  }
  if (results && results->write && !options->history.empty()) {
    try {
      AppendDocumentToHistory(options->history, document());
    } catch (const std::exception& history_failure) {
      std::fprintf(stderr, "%s\n", DescribeFailure(history_failure).error.c_str());
      if (status.code == kExitDone) status.code = kExitFailed;
    }
  }
  if (!problem.empty()) Problem(problem);
  return status.code;
}

}  // namespace korvex
