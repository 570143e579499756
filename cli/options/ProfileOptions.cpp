#include "cli/options/ProfileOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>

#include "cli/options/OptionTable.h"
#include "cli/options/SizeText.h"
#include "platform/os/Process.h"

namespace korvex {
namespace {

constexpr std::int64_t kMiB = std::int64_t{1} << 20;

// A size text (cli/options/SizeText.h) that is a whole number of MiB, at least one: direct I/O moves
// whole blocks.
std::optional<std::int64_t> ParseTestSize(const std::string& text) {
  const auto size = ParseSizeText(text);
  if (!size || *size < kMiB || *size % kMiB != 0) return std::nullopt;
  return size;
}

// Seconds, a decimal number above 0 and at most an hour.
std::optional<std::int64_t> ParseDuration(const std::string& text) {
  errno = 0;
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || errno != 0 || !(seconds > 0) || seconds > 3600) {
    return std::nullopt;
  }
  return std::llround(seconds * 1e9);
}

std::optional<int> ParsePasses(const std::string& text) {
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const int passes = std::stoi(text);
  if (passes < 1) return std::nullopt;
  return passes;
}

// The command line's texts and flags before they are checked.
struct Inputs {
  std::string profile;
  std::string test_file;
  std::string test_size;
  std::string temp_path;
  std::string duration;
  std::string passes;
  std::string format;
  bool buffered = false;
  bool help = false;
  bool version = false;
};

using Option = CliOption<Inputs>;

// In the order of the usage.
const Option kOptions[] = {
    {.name = "--profile",
     .value = "[default|peak|real|nvme]",
     .help = "the tests, as listed above (default when left out)",
     .required = true,  // it is what makes the command line a profile's
     .optional_value = true,
     .text = &Inputs::profile},
    {.name = "--test-file",
     .value = "PATH",
     .help = "read tests only, on this file (it is never written)",
     .text = &Inputs::test_file},
    {.name = "--test-size",
     .value = "SIZE",
     .default_value = "1G",
     .help = "without --test-file: the size of the file made for the\n"
             "tests in the temp folder and removed at the end (default {})",
     .text = &Inputs::test_size},
    {.name = "--temp-path",
     .value = "FOLDER",
     .help = "where that file is made (default: $TMPDIR or /tmp)",
     .text = &Inputs::temp_path},
    {.name = "--duration",
     .value = "SECONDS",
     .default_value = "5",
     .help = "length of each pass (default {})",
     .text = &Inputs::duration},
    {.name = "--passes",
     .value = "N",
     .default_value = "5",
     .help = "passes per test and direction (default {})",
     .text = &Inputs::passes},
    {.name = "--buffered",
     .help = "through the page cache instead of direct I/O (O_DIRECT)",
     .flag = &Inputs::buffered},
    {.name = "--format",
     .value = "text|json|csv",
     .default_value = "text",
     .help = "{} (default), json or csv",
     .text = &Inputs::format},
    {.name = kVersion, .help = "the program's name and version", .flag = &Inputs::version},
    {.name = kHelp, .short_name = "-h", .help = "this text", .flag = &Inputs::help},
};

// The checked values of the texts, in the options' order; false with `error` set at the first
// that is wrong.
bool CheckValues(const Inputs& inputs, const std::set<std::string>& given, ProfileRunInputs& run,
                 std::string& error) {
  if (given.count("--test-file") != 0 && inputs.test_file.empty()) {
    error = "--test-file needs a file name";
    return false;
  }
  const auto size = ParseTestSize(inputs.test_size);
  if (!size) {
    error = "--test-size takes a whole number of MiB such as 256M or 1G, not " + inputs.test_size;
    return false;
  }
  const auto nanos = ParseDuration(inputs.duration);
  if (!nanos) {
    error = "--duration takes seconds above 0 and up to 3600, not " + inputs.duration;
    return false;
  }
  const auto passes = ParsePasses(inputs.passes);
  if (!passes) {
    error = "--passes takes a whole number from 1 to 9999, not " + inputs.passes;
    return false;
  }
  run.test_file = inputs.test_file;
  run.test_size = *size;
  run.temp_folder = inputs.temp_path;
  run.direct = !inputs.buffered;
  run.settings.duration_nanos = *nanos;
  run.settings.passes = *passes;
  return true;
}

}  // namespace

bool IsProfileCommand(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--profile" || argument.rfind("--profile=", 0) == 0) return true;
  }
  return false;
}

std::optional<ProfileOptions> ParseProfileOptions(const std::vector<std::string>& arguments,
                                                  std::string& error) {
  Inputs inputs;
  inputs.temp_path = SystemTempFolder();
  std::set<std::string> given;
  if (!ReadOptions<Inputs>(kOptions, arguments, inputs, given, error)) return std::nullopt;
  ProfileOptions options;
  if (!CheckValues(inputs, given, options.run, error)) return std::nullopt;
  options.help = inputs.help;
  options.version = inputs.version;
  if (options.help || options.version) return options;
  // --profile alone names the default profile.
  const std::string profile = inputs.profile.empty() ? "default" : inputs.profile;
  options.run.profile = FindProfile(profile);
  if (options.run.profile == nullptr) {
    error = "--profile is default, peak, real or nvme, not " + profile;
    return std::nullopt;
  }
  const auto format = ParseOutputFormat(inputs.format, error);
  if (!format) return std::nullopt;
  options.format = *format;
  if (!options.run.test_file.empty()) {
    for (const char* option : {"--test-size", "--temp-path"}) {
      if (given.count(option) != 0) {
        error = std::string(option) + " is for the file a profile makes: leave it out with --test-file";
        return std::nullopt;
      }
    }
  }
  return options;
}

std::string PresetList() {
  std::string list;
  for (const Profile& profile : Profiles()) {
    std::string line = "  " + std::string(profile.name);
    line.resize(11, ' ');
    for (const ProfileTest& test : profile.tests) {
      if (&test != &profile.tests.front()) line += ", ";
      line += TestName(test);
    }
    list += line + "\n";
  }
  return list;
}

std::string ProfileUsage() {
  return Synopsis<Inputs>(kOptions) +
         "\n"
         "Measures the drive with block tests, each read and then written, in time-bounded\n"
         "passes, and prints per test the best and mean MB/s, MiB/s, IOPS and, for the\n"
         "random tests, the latency (mean, p50, p99, p99.9).\n"
         "\n" +
         PresetList() +
         "  (SEQ/RND: sequential or random blocks of 1M, 128K, 4K; Q: transfers in flight\n"
         "  per thread; T: threads)\n"
         "\n" +
         OptionList<Inputs>(kOptions);
}

}  // namespace korvex
