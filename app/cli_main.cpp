// korvex-cli: one benchmark run from the command line, for scripts and for people without a
// display.
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "platform/os/Interruption.h"
#include "platform/os/Process.h"

// Ctrl-C and its kin end the run cleanly (RunCli says how); standard output is closed last, so a
// failure of its final flush is reported too.
int main(int argc, char** argv) {
  korvex::UseByteStreams();
  korvex::CatchInterruptions();
  return korvex::CloseOutput(korvex::RunCli(korvex::CommandLineArguments(argc, argv)));
}
