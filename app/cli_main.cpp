// korvex-cli: one benchmark run from the command line, for scripts and for people without a
// display.
#include <string>
#include <vector>

#include "cli/Cli.h"

int main(int argc, char** argv) {
  return korvex::RunCli(std::vector<std::string>(argv + 1, argv + argc));
}
