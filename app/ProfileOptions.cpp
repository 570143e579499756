/*
 * Recognises the profile command and turns its arguments into ProfileOptions, or into one error
 * text for the first thing found wrong. ParseProfileOptions starts from defaults and converts each
 * size, duration and pass count as it meets it. The profile name, the format and clashes with
 * --test-file are judged after the loop, since they depend on the last value given or on the whole
 * line. If test_file is still empty at the end, the profile makes its own file.
 */
#include "app/ProfileOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>

#include "app/SizeText.h"

namespace korvex {
namespace {

constexpr std::int64_t kMiB = std::int64_t{1} << 20;

// Digits with an optional K, M, G or T (powers of 1024): a whole number of MiB, at least one.
std::optional<std::int64_t> ParseTestSize(const std::string& text) {
  const auto parts = SplitSizeText(text);
  if (!parts || parts->digits.size() > 12) return std::nullopt;
  const int shift = parts->shift;
  const std::int64_t number = std::stoll(parts->digits);
  // Checked before the shift, so the product stays at or below 2^62: with G the shift is 30 and
  // the number may be up to 2^32. The limit of twelve digits keeps std::stoll in range.
  if (number > (std::int64_t{1} << (62 - shift))) return std::nullopt;
  const std::int64_t size = number << shift;
  // 2048K is 2097152 bytes, two MiB, and is accepted; 1536K is 1572864, which leaves 524288 over,
  // and is refused.
  if (size < kMiB || size % kMiB != 0) return std::nullopt;
  return size;
}

// Seconds, a decimal number above 0 and at most an hour.
std::optional<std::int64_t> ParseDuration(const std::string& text) {
  // strtod sets errno for a value out of range but does not clear it on success, so an older error
  // would be mistaken for its own.
  errno = 0;
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  // The end pointer must have reached the terminator, so 1.5x is refused. Writing !(seconds > 0)
  // also refuses NaN, which a plain seconds <= 0 would let through. An accepted 0.5 becomes
  // 500000000 nanoseconds.
  if (text.empty() || *end != '\0' || errno != 0 || !(seconds > 0) || seconds > 3600) {
    return std::nullopt;
  }
  return std::llround(seconds * 1e9);
}

// With one to four characters, all digits, std::stoi cannot throw and 9999 is the largest result.
// Signs and spaces are refused; 007 gives 7.
std::optional<int> ParsePasses(const std::string& text) {
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const int passes = std::stoi(text);
  if (passes < 1) return std::nullopt;
  return passes;
}

std::string DefaultTempFolder() {
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
}

}  // namespace

// Wants the exact name or the name followed by an equals sign, so --profiles does not count.
bool IsProfileCommand(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--profile" || argument.rfind("--profile=", 0) == 0) return true;
  }
  return false;
}

// A duration or pass count that is not given keeps the value ProfileRunInputs starts with. A
// repeated option overwrites the earlier one.
std::optional<ProfileOptions> ParseProfileOptions(const std::vector<std::string>& arguments,
                                                  std::string& error) {
  ProfileOptions options;
  ProfileRunInputs& run = options.run;
  run.temp_folder = DefaultTempFolder();
  run.test_size = std::int64_t{1} << 30;
  std::string profile = "default";
  std::string format = "text";
  std::set<std::string> given;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    std::optional<std::string> value;
    if (const auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    if (name == "--help" || name == "--buffered") {
      if (value) {
        error = name + " takes no value";
        return std::nullopt;
      }
      if (name == "--help") {
        options.help = true;
      } else {
        run.direct = false;
      }
      given.insert(name);
      continue;
    }
    // --profile's name may be left out.
    if (name == "--profile" && !value && i + 1 < arguments.size() &&
        arguments[i + 1].rfind("--", 0) != 0) {
      // Only text without a leading -- is taken as the name: --profile peak selects peak, while
      // --profile --passes 3 leaves --passes for the next round and selects default.
      value = arguments[++i];
    }
    if (name == "--profile") {
      profile = value.value_or("default");
      continue;
    }
    // A name added here also needs its own branch below, because the last else treats whatever is
    // left as a pass count.
    static const char* const kValued[] = {"--test-file", "--test-size", "--temp-path",
                                          "--duration", "--passes", "--format"};
    bool known = false;
    for (const char* valued : kValued) known = known || name == valued;
    if (!known) {
      error = "unknown option " + arguments[i];
      return std::nullopt;
    }
    if (!value) {
      if (i + 1 == arguments.size()) {
        error = name + " needs a value";
        return std::nullopt;
      }
      value = arguments[++i];
    }
    given.insert(name);
    if (name == "--test-file") {
      run.test_file = *value;
      // An empty test_file already means that none was given, and the check after the loop and
      // ProfileJson both rely on that.
      if (value->empty()) {
        error = "--test-file needs a file name";
        return std::nullopt;
      }
    } else if (name == "--temp-path") {
      run.temp_folder = *value;
    } else if (name == "--format") {
      format = *value;
    } else if (name == "--test-size") {
      const auto size = ParseTestSize(*value);
      if (!size) {
        error = "--test-size takes a whole number of MiB such as 256M or 1G, not " + *value;
        return std::nullopt;
      }
      run.test_size = *size;
    } else if (name == "--duration") {
      const auto nanos = ParseDuration(*value);
      if (!nanos) {
        error = "--duration takes seconds above 0 and up to 3600, not " + *value;
        return std::nullopt;
      }
      run.settings.duration_nanos = *nanos;
    } else {
      const auto passes = ParsePasses(*value);
      if (!passes) {
        error = "--passes takes a whole number from 1 to 9999, not " + *value;
        return std::nullopt;
      }
      run.settings.passes = *passes;
    }
  }
  // Help returns before the profile is looked up, so run.profile must not be used when help is
  // set.
  if (options.help) return options;
  run.profile = FindProfile(profile);
  if (run.profile == nullptr) {
    error = "--profile is default, peak or real, not " + profile;
    return std::nullopt;
  }
  if (format != "text" && format != "json" && format != "csv") {
    error = "--format is text, json or csv, not " + format;
    return std::nullopt;
  }
  options.format = format == "json"  ? ProfileFormat::Json
                   : format == "csv" ? ProfileFormat::Csv
                                     : ProfileFormat::Text;
  // Both options have defaults, so only the set of given names shows whether they were written on
  // the command line.
  if (!run.test_file.empty()) {
    for (const char* option : {"--test-size", "--temp-path"}) {
      if (given.count(option) != 0) {
        error = std::string(option) + " is for the file a profile makes: leave it out with --test-file";
        return std::nullopt;
      }
    }
  }
  return options;
}

std::string ProfileUsage() {
  return "usage: korvex-cli --profile [default|peak|real] [--test-file PATH]\n"
         "                  [--test-size SIZE] [--temp-path FOLDER] [--duration SECONDS]\n"
         "                  [--passes N] [--buffered] [--format text|json|csv]\n"
         "\n"
         "Measures the drive with block tests, each read and then written, in time-bounded\n"
         "passes, and prints per test the best and mean MB/s, MiB/s, IOPS and, for the\n"
         "random tests, the latency (mean, p50, p99, p99.9).\n"
         "\n"
         "  default  SEQ1M Q8T1, SEQ1M Q1T1, RND4K Q32T1, RND4K Q1T1\n"
         "  peak     SEQ1M Q8T1, SEQ128K Q32T1, RND4K Q32T16, RND4K Q1T1\n"
         "  real     SEQ1M Q1T1, RND4K Q1T1\n"
         "  (SEQ/RND: sequential or random blocks of 1M, 128K, 4K; Q: transfers in flight\n"
         "  per thread; T: threads)\n"
         "\n"
         "  --test-file PATH    read tests only, on this file (it is never written)\n"
         "  --test-size SIZE    without --test-file: the size of the file made for the\n"
         "                      tests in the temp folder and removed at the end (default 1G)\n"
         "  --temp-path FOLDER  where that file is made (default: $TMPDIR or /tmp)\n"
         "  --duration SECONDS  length of each pass (default 5)\n"
         "  --passes N          passes per test and direction (default 5)\n"
         "  --buffered          through the page cache instead of direct I/O (O_DIRECT)\n"
         "  --format FORMAT     text (default), json or csv\n";
}

}  // namespace korvex
