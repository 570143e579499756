// The command line of `korvex-cli --profile`: which profile, on what file, for how long, and
// how to report it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/options/CliOptions.h"
#include "engine/profile/ProfileRun.h"

namespace korvex {

struct ProfileOptions {
  ProfileRunInputs run;  // its profile a preset or `tests`
  std::shared_ptr<const Profile> tests;  // the user's own rows, or a preset's mixed
  OutputFormat format = OutputFormat::Text;
  bool help = false;
  bool version = false;
};

// True when the command line asks for a profile (--profile or --profile=NAME anywhere).
bool IsProfileCommand(const std::vector<std::string>& arguments);

// The options, or nothing when the command line is wrong (then `error` says why).
std::optional<ProfileOptions> ParseProfileOptions(const std::vector<std::string>& arguments,
                                                  std::string& error);

// The presets, a line each: "  peak     SEQ1M Q8T1, SEQ128K Q32T1, ...".
std::string PresetList();

// The usage text of the profile command, ending in a line break.
std::string ProfileUsage();

}  // namespace korvex
