// korvex-cli: one benchmark run from the command line, for scripts and for people without a
// display.
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "platform/Process.h"

int main(int argc, char** argv) {
  korvex::UseByteStreams();
  return korvex::RunCli(korvex::CommandLineArguments(argc, argv));
}
