// The command line of korvex-cli: the box texts of one run, taken verbatim.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvex {

struct CliOptions {
  std::string test_file;
  std::string temp_path;  // the folder text the temp file name is joined to
  std::string buffer_size = "1024";
  std::string passes = "10";
  std::string raw_size = "500";
  bool write_test = true;
  bool help = false;
};

// The options, or nothing when the command line is wrong (then `error` says why). The default
// temp path is the system's temporary folder (TMPDIR, else /tmp) with a trailing "/".
std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& arguments,
                                          std::string& error);

// The usage text, ending in a line break.
std::string CliUsage();

}  // namespace korvex
