/*
 * Turns the command line of a benchmark run into CliOptions and builds the usage text. The table
 * kOptions serves both: ReadOptions fills an Inputs by it, and CliUsage lists it. Values arrive as
 * raw texts, which CheckCombination then parses and checks against each other, with the set of
 * names that were given, as a filled-in default looks the same as a typed value. The first check
 * that fails sets its one-line error and the parse gives nothing. Asking for help or the version
 * skips these checks.
 */
#include "cli/options/CliOptions.h"

#include <limits>
#include <set>

#include "cli/modes/Compare.h"
#include "cli/options/OptionTable.h"
#include "cli/options/ProfileOptions.h"
#include "platform/values/SizeText.h"
#include "platform/os/Process.h"
#include "platform/values/WallTime.h"
#include "reports/History.h"

namespace korvex {
namespace {

// The largest power of two that a buffer size (a signed 32-bit number) can be.
constexpr std::int64_t kLargestSweepSize = std::int64_t{1} << 30;

// The largest test file a run makes: the free space it needs (the file, as much again written
// beside it, and 10% of both to spare) stays a 64-bit number.
constexpr std::int64_t kLargestTestSize = std::int64_t{1} << 60;

// One sweep size: a size text (cli/options/SizeText.h) that is a power of two up to 1G. Nothing, with
// `error` set, for any other text.
std::optional<std::int32_t> ParseSweepSize(const std::string& text, std::string& error) {
  const auto size = ParseSizeText(text);
  if (!size) {
    error = "--sweep: " + text + " is not a size like 512, 4K, 64K or 1M";
    return std::nullopt;
  }
  if (*size > kLargestSweepSize) {
    error = "--sweep: " + text + " is larger than 1G, the largest buffer size";
    return std::nullopt;
  }
  // A power of two has a single bit set, so clearing its lowest bit leaves 0: 4096 & 4095 is 0,
  // while 6144 & 6143 is 4096 and is refused. Zero needs its own test, as 0 & -1 is 0 too.
  if (*size == 0 || (*size & (*size - 1)) != 0) {
    error = "--sweep: " + text + " is not a power of two";
    return std::nullopt;
  }
  // The cast loses nothing: the size is at most 2^30 here, below the 32-bit limit.
  return static_cast<std::int32_t>(*size);
}

// "FROM..TO", FROM no larger than TO.
std::optional<SweepRange> ParseSweep(const std::string& text, std::string& error) {
  // The first ".." splits the text: in "512..64M" it stands at 3, so FROM is the 3 characters
  // before it and TO starts at 5, giving "64M".
  const std::size_t dots = text.find("..");
  if (dots == std::string::npos) {
    error = "--sweep takes FROM..TO, such as 512..64M";
    return std::nullopt;
  }
  const auto from = ParseSweepSize(text.substr(0, dots), error);
  if (!from) return std::nullopt;
  const auto to = ParseSweepSize(text.substr(dots + 2), error);
  if (!to) return std::nullopt;
  // Equal ends pass, so 4K..4K is a sweep of one size.
  if (*from > *to) {
    error = "--sweep: FROM (" + text.substr(0, dots) + ") is larger than TO (" +
            text.substr(dots + 2) + ")";
    return std::nullopt;
  }
  return SweepRange{*from, *to};
}

// The command line's texts and flags before they are checked: the options, and the texts that
// become the output format, the sweep range and the write-test switch.
struct Inputs : CliOptions {
  std::string format_text;
  std::string sweep_text;
  std::string test_size_text;
  // Parsed only when --start-at was given; otherwise start_at stays unset and the run starts at
  // once.
  std::string start_at_text;
  // The table's flags record that an option was given, so the two "no" options have members of
  // their own, which ParseCliOptions turns round into write_test and summary.
  bool no_write_test = false;
  bool no_summary = false;
};

// In the order of the usage.
using Option = CliOption<Inputs>;

// The two helps that name a system's folders.
const std::string kTempPathHelp =
    std::string("folder text for the temporary file, joined directly with\n"
                "\"write_test.tmp\" (default: ") + kTempFolderWords + ")";
// kOptions takes the c_str() of both help strings while it is initialised, and objects of one file
// are initialised in the order they are defined, so both must stay above the table.
const std::string kHistoryHelp = HistoryHelp();

// An entry's text or flag points at the Inputs member its value lands in, and needs names an
// option that must be given with it. A default_value has to pass the checks below like a typed
// one: the test size and the format are parsed whether or not their options were given.
const Option kOptions[] = {
    {.name = "--test-file",
     .value = "PATH",
     .help = "the file to read (never written); without it, a file of\n"
             "random bytes made in the temp folder, removed at the end",
     .text = &Inputs::test_file},
    {.name = "--test-size",
     .value = "SIZE",
     .default_value = "1G",
     .help = "without --test-file: the size of the file made, in bytes\n"
             "or with K, M, G or T (1024-based; default {})",
     .text = &Inputs::test_size_text},
    {.name = "--temp-path",
     .value = "TEXT",
     .help = kTempPathHelp.c_str(),
     .text = &Inputs::temp_path},
    {.name = "--buffer-size",
     .value = "TEXT",
     .default_value = "1024",
     .help = "bytes per read and write, also with K, M or G (1024-based;\n"
             "default {}; a text that is no whole number gives 1024)",
     .text = &Inputs::buffer_size},
    {.name = "--passes",
     .value = "TEXT",
     .default_value = "10",
     .help = "passes per phase (default {})",
     .text = &Inputs::passes},
    {.name = "--raw-size",
     .value = "TEXT",
     .default_value = "500",
     .help = "size of the written file in MB of 1048576 bytes (default {})",
     .text = &Inputs::raw_size},
    {.name = "--no-write-test", .help = "only the two read phases", .flag = &Inputs::no_write_test},
    {.name = "--format",
     .value = "text|json|csv",
     .default_value = "text",
     .help = "{}: the result lines, then a summary (default);\n"
             "json: one JSON document at the end with the inputs,\n"
             "every pass, average and statistics, and on a failure\n"
             "an \"error\" member; csv: a row per pass (progress and\n"
             "errors on stderr)",
     .text = &Inputs::format_text},
    {.name = "--no-summary",
     .help = "text: leave out the summary after the result lines",
     .flag = &Inputs::no_summary},
    {.name = "--history",
     .value = "[FILE]",
     .help = kHistoryHelp.c_str(),
     .optional_value = true,
     .text = &Inputs::history},
    {.name = "--uncached",
     .help = "drop PATH from the page cache before every pass that reads\n"
             "it, and flush every copy and write to the drive inside its\n"
             "timed span, so the rates are the drive's",
     .flag = &Inputs::uncached},
    {.name = "--start-at",
     .value = "TIME",
     .help = "wait until TIME (@SECONDS, Unix time, or\n"
             "YYYY-MM-DDTHH:MM:SSZ) after the test file is made, then\n"
             "start, so runs on several machines start together; JSON\n"
             "then gets \"schedule\" (the run's start and end) and each\n"
             "pass's span from TIME",
     .text = &Inputs::start_at_text},
    {.name = "--sweep",
     .value = "FROM..TO",
     .help = "instead of one run: the block-file read and write at every\n"
             "power-of-two buffer size from FROM to TO (512, 4K, 64K, 1M,\n"
             "64M...; at most 1G), one table row of MB/s per size",
     .text = &Inputs::sweep_text},
    {.name = "--all-methods",
     .help = "with --sweep: the stream read and write too",
     .needs = "--sweep",
     .flag = &Inputs::all_methods},
    {.name = "--chart",
     .value = "FILE.svg",
     .help = "with --sweep: an SVG bar chart of the rates per buffer size",
     .needs = "--sweep",
     .text = &Inputs::chart},
    {.name = kVersion, .help = "the program's name and version", .flag = &Inputs::version},
    {.name = kHelp, .short_name = "-h", .help = "this text", .flag = &Inputs::help},
};

// The two size options: the test size, for a made test file only, and a buffer size with a
// suffix, which becomes the whole-number text the run reads (other texts stay as given).
bool CheckSizes(Inputs& inputs, const std::set<std::string>& given, std::string& error) {
  // Only the given set can show this clash, since the test size text has its default of 1G even
  // when --test-size is left out.
  if (given.count("--test-size") != 0 && given.count("--test-file") != 0) {
    error = "--test-size is the size of the test file made without --test-file: leave one out";
    return false;
  }
  const auto test_size = ParseSizeText(inputs.test_size_text);
  if (!test_size) {
    error = "--test-size: " + inputs.test_size_text + " is not a size like 512K, 64M or 1G";
    return false;
  }
  // Stored even when --test-file is given, where it is just the default; make_test_file says
  // whether the size counts.
  inputs.test_size = *test_size;
  inputs.make_test_file = given.count("--test-file") == 0;
  if (inputs.make_test_file && *test_size == 0) {
    error = "--test-size: " + inputs.test_size_text +
            " is smaller than 1 byte, the smallest test file";
    return false;
  }
  // The limit itself passes: 1048576T is 2^20 times 2^40, which is 2^60. Two files of that size
  // and 10% to spare come to about 2.5e18, under the 64-bit limit of about 9.2e18.
  if (inputs.make_test_file && *test_size > kLargestTestSize) {
    error = "--test-size: " + inputs.test_size_text +
            " is larger than 1048576T, the largest test file";
    return false;
  }
  const std::string& text = inputs.buffer_size;
  // Both a leading digit and a suffix are needed. "64K" is converted below, while "1024" and "xK"
  // go on unchanged; the run itself then falls back to its default for a text that is no whole
  // number.
  const bool console_form =
      !text.empty() && text.front() >= '0' && text.front() <= '9' && HasSizeSuffix(text);
  if (!console_form) return true;
  const auto buffer_size = ParseSizeText(inputs.buffer_size);
  // The run reads the buffer size as a signed 32-bit number, so 2G, which is 2147483648, is one
  // byte too large.
  if (!buffer_size || *buffer_size > std::numeric_limits<std::int32_t>::max()) {
    error = "--buffer-size: " + inputs.buffer_size + " is not a size from 1 byte to 2147483647";
    return false;
  }
  // The run's own parser knows no suffixes, so it has to get plain digits: "64K" becomes "65536".
  inputs.buffer_size = std::to_string(*buffer_size);
  return true;
}

// A moment of --start-at, no more than a day from now (a wait longer than that is a typing
// error, not a plan).
bool CheckStartAt(Inputs& inputs, std::string& error) {
  // A day is 8.64e13 ns, far past 32 bits; the LL suffix makes the product 64-bit on every
  // platform.
  constexpr std::int64_t kDayNs = 86'400LL * 1'000'000'000;
  inputs.start_at = ParseWallTime(inputs.start_at_text);
  if (!inputs.start_at) {
    error = "--start-at takes @SECONDS or YYYY-MM-DDTHH:MM:SSZ, not " + inputs.start_at_text;
    return false;
  }
  // Only the far future is refused. A moment already past gives a negative difference and passes;
  // the run then starts without waiting and records its late start.
  if (*inputs.start_at - WallClockNs() > kDayNs) {
    error = "--start-at " + inputs.start_at_text + " is more than a day away";
    return false;
  }
  return true;
}

// The checks that need the whole command line: the option values that must be one of a few, and
// the options that only go together or only apart.
bool CheckCombination(Inputs& inputs, const std::set<std::string>& given, std::string& error) {
  if (!CheckSizes(inputs, given, error)) return false;
  const auto format = ParseOutputFormat(inputs.format_text, error);
  if (!format) return false;
  inputs.format = *format;
  // The file name after --history is optional, so an empty text here means the default file.
  // Without the option the text stays empty, which later means that no history is kept, so the
  // given set has to decide.
  if (given.count("--history") != 0 && !NameHistoryFile(inputs.history, error)) return false;
  // This has to come before the early return for runs without --sweep, or --chart and
  // --all-methods would be accepted there and ignored.
  if (!CheckNeeds<Inputs>(kOptions, given, error)) return false;
  if (given.count("--start-at") != 0 && !CheckStartAt(inputs, error)) return false;
  if (given.count("--sweep") == 0) return true;
  // The member buffer_size holds 1024 even when nothing was typed, so testing the text instead
  // would refuse every sweep.
  if (given.count("--buffer-size") != 0) {
    error = "--sweep gives the buffer sizes: leave out --buffer-size";
    return false;
  }
  // RunSweep takes an empty name to mean no chart, so an empty value let through here would end
  // the sweep without the chart that was asked for.
  if (given.count("--chart") != 0 && inputs.chart.empty()) {
    error = "--chart needs a file name";
    return false;
  }
  // On a bad range ParseSweep has already set the error, and the empty optional becomes the false
  // result.
  inputs.sweep = ParseSweep(inputs.sweep_text, error);
  return inputs.sweep.has_value();
}

}  // namespace

// The match is exact and case-sensitive: "JSON" is refused.
std::optional<OutputFormat> ParseOutputFormat(const std::string& text, std::string& error) {
  if (text == "text") return OutputFormat::Text;
  if (text == "json") return OutputFormat::Json;
  if (text == "csv") return OutputFormat::Csv;
  error = "--format is text, json or csv, not " + text;
  return std::nullopt;
}

std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& arguments,
                                          std::string& error) {
  Inputs inputs;
  // Set before the options are read, so that a --temp-path on the command line replaces it.
  inputs.temp_path = TempFolder();
  std::set<std::string> given;
  if (!ReadOptions<Inputs>(kOptions, arguments, inputs, given, error)) return std::nullopt;
  inputs.write_test = !inputs.no_write_test;
  inputs.summary = !inputs.no_summary;
  // With --help or --version the combination goes unchecked, so "--chart x.svg --help" still shows
  // the help. What ReadOptions refuses is an error even then.
  if (!inputs.help && !inputs.version && !CheckCombination(inputs, given, error)) {
    return std::nullopt;
  }
  return static_cast<CliOptions>(inputs);  // the options alone, without the texts they came from
}

// The synopsis and the option list come from kOptions, so a new option shows up by itself. The
// modes, their examples and the exit codes are plain text here and must be kept in step by hand.
std::string CliUsage() {
  std::string usage =
      Synopsis<Inputs>(kOptions) + "       " + kCompareSynopsis + "\n" +
      "\n"
      "Measures how fast the drive reads PATH, copies it and writes a new file, pass by\n"
      "pass, through a file stream and through block-file I/O, and prints one line per\n"
      "pass and an average per phase. PATH is only read.\n"
      "\n";
  return usage + OptionList<Inputs>(kOptions) +
         "\n"
         "Modes:\n"
         "  run        korvex-cli --test-file big.bin --passes 3\n"
         "  sweep      korvex-cli --test-file big.bin --sweep 4K..64M --chart sweep.svg\n"
         "  history    korvex-cli --test-file big.bin --history runs.jsonl\n"
         "  compare    korvex-cli compare runs.jsonl:1 runs.jsonl:-1\n"
         "  profile    korvex-cli --profile peak --test-size 256M\n"
         "  sustained  korvex-cli --sustained fill --temp-path /mnt/stick --chart s.svg\n"
         "  fleet      korvex-cli fleet -i hosts.ini --test-size 1G\n"
         "The profile runs with one of these presets (--profile NAME;\n"
         "korvex-cli --profile --help lists its options):\n" +
         PresetList() +
         "The sustained test writes far past the drive's cache, finds the\n"
         "cliff, maps the read surface and checks the real capacity; korvex-cli\n"
         "--sustained --help lists its options. korvex-cli fleet --help lists the fleet's,\n"
         "and fleet report, which merges results collected elsewhere.\n"
         "\n"
         "compare A B: per phase the two runs' mean MB/s, B/A with its 95% interval and\n"
         "whether B is faster, slower or not significantly different (Welch's test), then\n"
         "how their inputs and metadata differ. A and B are JSON documents, or FILE:N for\n"
         "line N of a history file (1 the first, -1 the last). Runs of different buffer\n"
         "sizes are refused unless --force is given.\n"
         "\n"
         "Exit status: 0 done, 1 failed (the error on standard error), 2 a block-file open\n"
         "failed (\"AssignFile(): IOError.\"), 64 bad options.\n";
}

std::string HistoryHelp() {
  return std::string("add the run's JSON document as one line to FILE (default:\n") +
         kUserDataFolderWords + kPathSeparator + "korvex" + kPathSeparator + "history.jsonl)";
}

bool NameHistoryFile(std::string& file, std::string& error) {
  if (!file.empty()) return true;
  // DefaultHistoryFile gives "" when the system names no folder for user data; the name then stays
  // empty and the caller gets the error instead.
  file = DefaultHistoryFile();
  if (!file.empty()) return true;
  error = std::string("--history: no file name, and ") + kNoUserDataFolderWords +
          " for the default";
  return false;
}

}  // namespace korvex
