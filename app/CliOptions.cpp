/*
 * Turns the arguments of a plain run into CliOptions, or into one error text for the first thing
 * found wrong. ParseCliOptions walks the arguments once, storing raw texts and noting the name of
 * each accepted option in a set. Only then does CheckCombination judge the format, the sweep and
 * the options that depend on each other, since these may come in any order. Buffer size, passes
 * and raw size are handed on as unchecked text.
 */
#include "app/CliOptions.h"

#include <cstdlib>
#include <set>

#include "app/SizeText.h"

namespace korvex {
namespace {

// The largest power of two that a buffer size (a signed 32-bit number) can be.
constexpr std::int64_t kLargestSweepSize = std::int64_t{1} << 30;

// An empty TMPDIR counts as unset, which also keeps the text non-empty for back(). The slash is
// needed because the temp file name is appended with no separator; a --temp-path value replaces
// this text and gets no slash added.
std::string DefaultTempPath() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string path = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
  if (path.back() != '/') path += '/';
  return path;
}

// One sweep size: decimal digits and an optional K, M or G (times 1024, 1048576, 1073741824),
// a power of two up to 1G. Nothing, with `error` set, for any other text.
std::optional<std::int32_t> ParseSweepSize(const std::string& text, std::string& error) {
  const auto parts = SplitSizeText(text);
  // Ten digits are enough for 1073741824, the limit in plain bytes, and keep std::stoll in range.
  // A shift above 30 would pass the limit even with the number 1.
  if (!parts || parts->digits.size() > 10 || parts->shift > 30) {
    error = "--sweep: " + text + " is not a size like 512, 4K, 64K or 1M";
    return std::nullopt;
  }
  const int shift = parts->shift;
  const std::int64_t number = std::stoll(parts->digits);
  // The number is tested before it is shifted, so the shift starts from at most 2^30 and gives at
  // most 2^60, which fits in 64 bits. For 2G the number 2 passes the first test and 2 << 30 fails
  // the second.
  if (number > kLargestSweepSize || (number << shift) > kLargestSweepSize) {
    error = "--sweep: " + text + " is larger than 1G, the largest buffer size";
    return std::nullopt;
  }
  const std::int64_t size = number << shift;
  // A power of two has a single bit set. 64K is 65536, and 65536 & 65535 is 0; 3K is 3072, and
  // 3072 & 3071 is 2048, so it is refused. Zero would pass the bit test and needs its own.
  if (size == 0 || (size & (size - 1)) != 0) {
    error = "--sweep: " + text + " is not a power of two";
    return std::nullopt;
  }
  return static_cast<std::int32_t>(size);
}

// "FROM..TO", FROM no larger than TO.
std::optional<SweepRange> ParseSweep(const std::string& text, std::string& error) {
  // The first pair of dots splits the text: in 512..64M it stands at index 3, so FROM is 512 and
  // TO starts at index 5.
  const std::size_t dots = text.find("..");
  if (dots == std::string::npos) {
    error = "--sweep takes FROM..TO, such as 512..64M";
    return std::nullopt;
  }
  const auto from = ParseSweepSize(text.substr(0, dots), error);
  if (!from) return std::nullopt;
  const auto to = ParseSweepSize(text.substr(dots + 2), error);
  if (!to) return std::nullopt;
  if (*from > *to) {
    error = "--sweep: FROM (" + text.substr(0, dots) + ") is larger than TO (" +
            text.substr(dots + 2) + ")";
    return std::nullopt;
  }
  return SweepRange{*from, *to};
}

// The checks that need the whole command line: the option values that must be one of a few, and
// the options that only go together or only apart.
bool CheckCombination(CliOptions& options, const std::set<std::string>& given,
                      const std::string& format, const std::string& sweep, std::string& error) {
  if (given.count("--test-file") == 0) {
    error = "--test-file is required";
    return false;
  }
  if (format != "text" && format != "json") {
    error = "--format is text or json, not " + format;
    return false;
  }
  options.format = format == "json" ? OutputFormat::Json : OutputFormat::Text;
  if (given.count("--sweep") == 0) {
    for (const char* needs_sweep : {"--all-methods", "--chart"}) {
      if (given.count(needs_sweep) != 0) {
        error = std::string(needs_sweep) + " needs --sweep";
        return false;
      }
    }
    return true;
  }
  // The set of given names is asked because buffer_size holds 1024 from the start, so its value
  // cannot tell whether the option was written.
  if (given.count("--buffer-size") != 0) {
    error = "--sweep gives the buffer sizes: leave out --buffer-size";
    return false;
  }
  if (given.count("--chart") != 0 && options.chart.empty()) {
    error = "--chart needs a file name";
    return false;
  }
  options.sweep = ParseSweep(sweep, error);
  return options.sweep.has_value();
}

}  // namespace

// Accepts both --name=value and --name value, and the last of several repeats wins. Each name is
// resolved to a pointer, to a bool for a flag or to a string for a valued option, so a new option
// needs an entry in one of the two chains.
std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& arguments,
                                          std::string& error) {
  CliOptions options;
  options.temp_path = DefaultTempPath();
  std::string format = "text";
  std::string sweep;
  bool no_write_test = false;
  std::set<std::string> given;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    std::optional<std::string> inline_value;
    // Only text that starts with -- is split, and at the first equals sign, so --test-file=a=b
    // gives the value a=b. An empty value, as in --chart=, still counts as given.
    if (const auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
      inline_value = name.substr(equals + 1);
      name.resize(equals);
    }
    bool* flag = name == "--help"            ? &options.help
                 : name == "--no-write-test" ? &no_write_test
                 : name == "--uncached"      ? &options.uncached
                 : name == "--all-methods"   ? &options.all_methods
                                             : nullptr;
    if (flag != nullptr) {
      if (inline_value) {
        error = name + " takes no value";
        return std::nullopt;
      }
      *flag = true;
      given.insert(name);
      continue;
    }
    std::string* target = name == "--test-file"     ? &options.test_file
                          : name == "--temp-path"   ? &options.temp_path
                          : name == "--buffer-size" ? &options.buffer_size
                          : name == "--passes"      ? &options.passes
                          : name == "--raw-size"    ? &options.raw_size
                          : name == "--format"      ? &format
                          : name == "--sweep"       ? &sweep
                          : name == "--chart"       ? &options.chart
                                                    : nullptr;
    if (target == nullptr) {
      error = "unknown option " + arguments[i];
      return std::nullopt;
    }
    // A value in the next argument is taken as it stands, even with a leading --, so --test-file
    // --help names a file called --help.
    if (!inline_value && i + 1 == arguments.size()) {
      error = name + " needs a value";
      return std::nullopt;
    }
    *target = inline_value ? *inline_value : arguments[++i];
    given.insert(name);
  }
  options.write_test = !no_write_test;
  // Returning before the combination checks lets --help work without --test-file. An unknown
  // option or a missing value anywhere on the line has already failed by then.
  if (options.help) return options;
  if (!CheckCombination(options, given, format, sweep, error)) return std::nullopt;
  return options;
}

// A plain join, so the folder text must bring its own separator: /data/ gives
// /data/write_test.tmp, but /data gives /datawrite_test.tmp.
std::string TempFileName(const CliOptions& options) { return options.temp_path + "write_test.tmp"; }

std::string CliUsage() {
  return "usage: korvex-cli --test-file PATH [--temp-path TEXT] [--buffer-size TEXT]\n"
         "                  [--passes TEXT] [--raw-size TEXT] [--no-write-test]\n"
         "                  [--format text|json] [--uncached]\n"
         "                  [--sweep FROM..TO [--all-methods] [--chart FILE.svg]]\n"
         "\n"
         "Measures how fast the drive reads PATH, copies it and writes a new file, pass by\n"
         "pass, through a file stream and through block-file I/O, and prints one line per\n"
         "pass and an average per phase. PATH is only read.\n"
         "\n"
         "  --test-file PATH    the file to read (never written)\n"
         "  --temp-path TEXT    folder text for the temporary file, joined directly with\n"
         "                      \"write_test.tmp\" (default: $TMPDIR or /tmp, with a \"/\")\n"
         "  --buffer-size TEXT  bytes per read and write (default 1024; a text that is no\n"
         "                      whole number gives 1024)\n"
         "  --passes TEXT       passes per phase (default 10)\n"
         "  --raw-size TEXT     size of the written file in MB of 1048576 bytes (default 500)\n"
         "  --no-write-test     only the two read phases\n"
         "  --format text|json  text: the result lines (default); json: one JSON document at\n"
         "                      the end with the inputs, every pass and average, and on a\n"
         "                      failure an \"error\" member (progress and errors on stderr)\n"
         "  --uncached          drop PATH from the page cache before every pass that reads\n"
         "                      it, and flush every copy and write to the drive inside its\n"
         "                      timed span, so the rates are the drive's\n"
         "  --sweep FROM..TO    instead of one run: the block-file read and write at every\n"
         "                      power-of-two buffer size from FROM to TO (512, 4K, 64K, 1M,\n"
         "                      64M...; at most 1G), one table row of MB/s per size\n"
         "  --all-methods       with --sweep: the stream read and write too\n"
         "  --chart FILE.svg    with --sweep: an SVG bar chart of the rates per buffer size\n"
         "  --help              this text\n"
         "\n"
         "Exit status: 0 done, 1 failed (the error on standard error), 2 a block-file open\n"
         "failed (\"AssignFile(): IOError.\"), 64 bad options.\n";
}

}  // namespace korvex
