// `korvex-cli fleet -i ...` and `fleet cleanup` on Windows: refused, as it drives Ansible, which runs on POSIX
// systems only; `fleet report` works here.
#include <cstdio>

#include "cli/host/ExitStatus.h"
#include "cli/modes/Fleet.h"

namespace korvex {

int RunFleetPlaybook(const FleetRunOptions&) {
  std::fputs("korvex-cli: fleet -i is not available on Windows: it drives Ansible, which needs a "
             "POSIX system; `korvex-cli fleet report` works here\n",
             stderr);
  return kExitUsage;
}

int RunFleetCleanup(const FleetRunOptions& options) { return RunFleetPlaybook(options); }

}  // namespace korvex
