#include "cli/Cli.h"

#include <cerrno>
#include <cstdio>

#include "cli/host/StandardOutput.h"
#include "cli/modes/Compare.h"
#include "cli/modes/Fleet.h"
#include "cli/modes/Profile.h"
#include "cli/modes/Run.h"
#include "cli/modes/Sustained.h"
#include "cli/options/ProfileOptions.h"
#include "cli/options/SustainedOptions.h"

namespace korvex {

int CloseOutput(int exit_code) {
  if (std::fclose(stdout) != 0) return OutputFailed(errno);
  return exit_code;
}

// The mode is named by the first word (compare, fleet) or by an option anywhere (--profile,
// --sustained or --surface); every other command line is a run or a sweep.
int RunCli(const std::vector<std::string>& arguments) {
  if (!arguments.empty() && arguments[0] == "compare") {
    return RunCompare({arguments.begin() + 1, arguments.end()});
  }
  if (!arguments.empty() && arguments[0] == "fleet") {
    return RunFleetCli({arguments.begin() + 1, arguments.end()});
  }
  if (IsProfileCommand(arguments)) return RunProfileCli(arguments);
  if (IsSustainedCommand(arguments)) return RunSustainedCli(arguments);
  return RunBenchmarkCli(arguments);
}

}  // namespace korvex
