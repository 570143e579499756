/*
 * Turns the arguments into one benchmark run and the way it ends into an exit status; bad options
 * and a request for help are answered before the console host is made.
 */
#include "app/Cli.h"

#include <cstdio>
#include <exception>

#include "app/CliOptions.h"
#include "app/ConsoleHost.h"
#include "engine/BenchmarkRun.h"
#include "platform/ErrorText.h"

namespace korvex {

int RunCli(const std::vector<std::string>& arguments) {
  std::string error;
  const auto options = ParseCliOptions(arguments, error);
  if (!options) {
    std::fprintf(stderr, "korvex-cli: %s\n%s", error.c_str(), CliUsage().c_str());
    return kExitUsage;
  }
  if (options->help) {
    std::fputs(CliUsage().c_str(), stdout);
    return kExitDone;
  }
  ConsoleHost host(*options);
  try {
    const RunEnd end = TestFile(host, options->test_file, options->temp_path + "write_test.tmp");
    // A failed block-file open arrives as a result, not as an exception, so it gets its own status
    // here.
    return end == RunEnd::BlockOpenFailed ? kExitBlockOpenFailed : kExitDone;
  } catch (const std::exception& failure) {
    host.ClearProgress();
    std::fprintf(stderr, "%s\n", ErrorText(failure.what()).c_str());
    return kExitFailed;
  }
}

}  // namespace korvex
