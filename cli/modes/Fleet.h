// `korvex-cli fleet`: the same test on every host of an Ansible inventory, or `fleet report`,
// the report of result documents collected any other way.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/options/FleetOptions.h"
#include "reports/FleetResults.h"

namespace korvex {

// Some hosts gave no result (each is a row of the report with its cause).
constexpr int kExitSomeHostsFailed = 3;
// With --fail-on-outlier: every host gave a result, and one is slow or fast.
constexpr int kExitOutlier = 4;

// Runs the fleet command with the arguments after "fleet" and gives its exit code.
int RunFleetCli(const std::vector<std::string>& arguments);

// Shows the report of `hosts` (judged here) in the options' form, writes the chart when asked
// and gives the exit code: kExitDone when every host gave a result, kExitSomeHostsFailed if not,
// and kExitOutlier for a flagged host when the options ask for it.
// `about` goes into the JSON document's "fleet" member.
int ShowFleetReport(std::vector<FleetHost> hosts, const FleetReportOptions& options,
                    const nlohmann::ordered_json& about);

// `fleet -i INVENTORY ...`: drives ansible-playbook (FleetRunPosix.cpp); refused on Windows.
// With --check it only looks whether each host is ready for the run.
int RunFleetPlaybook(const FleetRunOptions& options);

// `fleet cleanup -i INVENTORY`: ends the korvex-cli runs left on the hosts (of one run, or of
// every run) and removes their folders; refused on Windows.
int RunFleetCleanup(const FleetRunOptions& options);

}  // namespace korvex
