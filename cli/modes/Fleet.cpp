/*
 * Dispatches the fleet command and reports on a set of hosts. RunFleetCli picks the report, the
 * cleanup or the playbook run by the first argument. The report turns each file into a FleetHost,
 * refuses two results of one name and passes the list to ShowFleetReport, which judges the hosts,
 * writes the chart and the report, and derives the exit code from the verdicts.
 */
#include "cli/modes/Fleet.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "cli/host/ExitStatus.h"
#include "cli/host/StandardOutput.h"
#include "platform/files/FileStream.h"
#include "reports/FleetReports.h"
#include "reports/RunDocument.h"

namespace korvex {
namespace {

using json = nlohmann::ordered_json;

int UsageError(const std::string& error) {
  std::fprintf(stderr, "korvex-cli %s\nTry 'korvex-cli fleet --help' for more information.\n",
               error.c_str());
  return kExitUsage;
}

// The file's name without its folder and its last extension: "results/h01.json" gives "h01".
std::string Stem(const std::string& file) {
  const std::size_t slash = file.find_last_of("/\\");
  std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  // Only the last extension goes: "h01.fast.json" gives "h01.fast". A name whose only dot comes
  // first, such as ".json", is kept whole.
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// A result file as a host: named by its document's metadata.host (or the file's name without
// one); a file that is no document is a failed host named after the file.
FleetHost HostFromFile(const std::string& file) {
  // The false turns parse exceptions off: text that isn't JSON gives a discarded value, which is
  // no object and so becomes a failed host below.
  const json document = json::parse(ReadWholeFile(file), nullptr, false);
  // contains must come before the subscript, as reading a missing key of a const document is
  // undefined.
  if (!document.is_object() || !document.contains("phases") || !document["phases"].is_array()) {
    return {Stem(file), "failed", file + " is not a korvex-cli JSON document", {}, {}, {}, {}};
  }
  // A missing "metadata" or "host" ends up as null, which is no string, so the file's name is
  // used.
  const json host = document.value("metadata", json::object()).value("host", json());
  return HostFromDocument(host.is_string() ? host.get<std::string>() : Stem(file), document);
}

int RunFleetReport(const std::vector<std::string>& arguments) {
  std::string error;
  const std::optional<FleetReportCommand> command = ParseFleetReport(arguments, error);
  if (!command) return UsageError(error);
  try {
    std::vector<FleetHost> hosts;
    std::vector<std::pair<std::string, std::string>> seen;  // host, file
    for (const std::string& file : command->files) {
      hosts.push_back(HostFromFile(file));
      // Names taken from files can collide too: "a/h01.json" and "b/h01.json" without a metadata
      // host are both "h01". The command then ends before any report is shown.
      for (const auto& [host, other] : seen) {
        if (host == hosts.back().name) {
          std::fprintf(stderr, "korvex-cli fleet report: two results for host %s: %s and %s\n",
                       host.c_str(), other.c_str(), file.c_str());
          return kExitFailed;
        }
      }
      seen.emplace_back(hosts.back().name, file);
    }
    return ShowFleetReport(std::move(hosts), command->report, json{{"files", command->files}});
  } catch (...) {
    return ShowFailure("korvex-cli fleet report: ").code;
  }
}

}  // namespace

int ShowFleetReport(std::vector<FleetHost> hosts, const FleetReportOptions& options,
                    const json& about) {
  const FleetResults results = JudgeFleet(std::move(hosts));
  // The chart is independent of the format, so it can accompany text, JSON or CSV.
  if (!options.chart.empty()) WriteNewFile(options.chart, FleetChartSvg(results));
  // An OutputError from these writes passes to the caller; RunFleetReport hands it to ShowFailure.
  switch (options.format) {
    case OutputFormat::Text:
      WriteOutput(FleetText(results));
      break;
    case OutputFormat::Json:
      WriteOutput(DocumentText(FleetDocument(results, about)));
      break;
    case OutputFormat::Csv:
      WriteOutput(FleetCsv(results));
      break;
  }
  // Missing results outrank outliers: with one failed host and one slow host the code is 3, even
  // with --fail-on-outlier.
  if (!EveryHostOk(results)) return kExitSomeHostsFailed;
  const bool flagged = std::any_of(results.hosts.begin(), results.hosts.end(), [](const FleetHost& host) {
    return HostVerdictOf(host) == "slow" || HostVerdictOf(host) == "fast";
  });
  return options.fail_on_outlier && flagged ? kExitOutlier : kExitDone;
}

int RunFleetCli(const std::vector<std::string>& arguments) {
  // "report" and "cleanup" count only as the first argument; otherwise the whole list, even an
  // empty one, goes to ParseFleetRun.
  if (!arguments.empty() && arguments[0] == "report") {
    return RunFleetReport({arguments.begin() + 1, arguments.end()});
  }
  if (!arguments.empty() && arguments[0] == "cleanup") {
    std::string error;
    const std::optional<FleetRunOptions> options =
        ParseFleetCleanup({arguments.begin() + 1, arguments.end()}, error);
    if (!options) return UsageError(error);
    // Help that was asked for goes to standard output with exit code 0, unlike a usage error,
    // which goes to standard error with 64.
    if (options->help) {
      WriteOutput(kFleetUsage);
      return kExitDone;
    }
    return RunFleetCleanup(*options);
  }
  std::string error;
  const std::optional<FleetRunOptions> options = ParseFleetRun(arguments, error);
  if (!options) return UsageError(error);
  if (options->help) {
    WriteOutput(kFleetUsage);
    return kExitDone;
  }
  return RunFleetPlaybook(*options);
}

}  // namespace korvex
