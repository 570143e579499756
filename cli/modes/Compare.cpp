#include "cli/modes/Compare.h"

#include <cstdio>

#include "cli/host/ExitStatus.h"
#include "reports/RunComparison.h"
#include "reports/StoredRun.h"

namespace korvex {
namespace {

const std::string kUsage = std::string("usage: ") + kCompareSynopsis + "\n";

}  // namespace

int RunCompare(const std::vector<std::string>& arguments) {
  std::vector<std::string> names;
  bool force = false;
  for (const std::string& argument : arguments) {
    if (argument == "--force") {
      force = true;
    } else if (argument.rfind("--", 0) == 0 && argument.size() > 2) {
      std::fprintf(stderr, "korvex-cli compare: unknown option %s\n%s", argument.c_str(),
                   kUsage.c_str());
      return kExitUsage;
    } else {
      names.push_back(argument);
    }
  }
  if (names.size() != 2) {
    std::fprintf(stderr, "korvex-cli compare: two runs are needed, A and B\n%s", kUsage.c_str());
    return kExitUsage;
  }
  try {
    const StoredRun a = LoadStoredRun(names[0]);
    const StoredRun b = LoadStoredRun(names[1]);
    const RunComparison comparison = CompareRuns(a, b);
    if (!comparison.buffer_mismatches.empty() && !force) {
      std::fprintf(stderr,
                   "korvex-cli compare: the buffer sizes differ (%s); --force compares them "
                   "anyway\n",
                   comparison.buffer_mismatches.c_str());
      return kExitFailed;
    }
    const std::string text = ComparisonText(names[0], names[1], comparison);
    std::fputs(text.c_str(), stdout);
    return kExitDone;
  } catch (const UnreadableRun& failure) {
    std::fprintf(stderr, "korvex-cli compare: %s\n", failure.what());
    return kExitFailed;
  } catch (...) {
    // A file that can't be read: its error as the run shows errors.
    return ShowFailure("korvex-cli compare: ").code;
  }
}

}  // namespace korvex
