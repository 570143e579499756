// The command line of `korvex-cli --sustained`: how much to write and where, how, when to stop,
// what to read back, and how to report it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/options/CliOptions.h"
#include "engine/sustained/SustainedRun.h"

namespace korvex {

struct SustainedOptions {
  SustainedInputs run;
  std::string size_text;  // as given: "fill" or the size
  OutputFormat format = OutputFormat::Text;
  std::string chart;    // the SVG file to write; empty for none
  std::string history;  // the history file the document is added to; empty for none
  bool help = false;
  bool version = false;
};

// True when the command line asks for the sustained test (--sustained or --surface anywhere).
bool IsSustainedCommand(const std::vector<std::string>& arguments);

// The options, or nothing when the command line is wrong (then `error` says why).
std::optional<SustainedOptions> ParseSustainedOptions(const std::vector<std::string>& arguments,
                                                      std::string& error);

// The usage text of the sustained test, ending in a line break.
std::string SustainedUsage();

}  // namespace korvex
