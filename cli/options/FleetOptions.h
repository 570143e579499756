// The command lines of `korvex-cli fleet`: a run on the hosts of an Ansible inventory, and
// `fleet report`, which merges result documents collected any other way.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/options/CliOptions.h"

namespace korvex {

// How the report is shown: on standard output in a form, and as an SVG chart when asked.
struct FleetReportOptions {
  OutputFormat format = OutputFormat::Text;
  std::string chart;  // the SVG file; "" for none
  bool fail_on_outlier = false;  // a slow or fast host gives kExitOutlier
};

struct FleetReportCommand {
  std::vector<std::string> files;
  FleetReportOptions report;
};

struct FleetRunOptions {
  std::string inventory;
  std::string limit;
  int forks = 0;  // 0: as many as hosts, up to 50
  bool sequential = false;
  // Every host tests one shared file system at once (--temp-path, else each host's
  // korvex_shared_path), starting together start_lead seconds after the fleet starts.
  bool shared = false;
  int start_lead = 15;
  std::string korvex_cli;  // the program to copy; "" with `installed`, or this very program
  bool installed = false;
  bool become = false;
  int ssh_timeout = 10;
  int run_timeout = 3600;
  std::string output;  // "" for ./korvex-fleet-<run id>
  FleetReportOptions report;
  // The run's options, each passed on only when given: --test-file, --test-size, --temp-path,
  // --buffer-size, --passes, --raw-size, and the two flags.
  std::vector<std::pair<std::string, std::string>> run;  // role variable, value
  bool help = false;
  bool check = false;   // --check: only look whether every host is ready for the run
  std::string run_id;   // fleet cleanup: the run to end; "" for every run
};

// `fleet report FILE... [--format F] [--chart FILE]`, or nothing with `error` set.
std::optional<FleetReportCommand> ParseFleetReport(const std::vector<std::string>& arguments,
                                                   std::string& error);

// `fleet -i INVENTORY [options]`, or nothing with `error` set.
std::optional<FleetRunOptions> ParseFleetRun(const std::vector<std::string>& arguments,
                                             std::string& error);

// `fleet cleanup -i INVENTORY [--run-id ID] [--limit PATTERN] [--become] [--forks N]
// [--ssh-timeout SECONDS]`, or nothing with `error` set.
std::optional<FleetRunOptions> ParseFleetCleanup(const std::vector<std::string>& arguments,
                                                 std::string& error);

// The fleet's usage, ending in a line break.
extern const char* const kFleetUsage;

}  // namespace korvex
