/*
 * Turns the arguments into a checked SustainedOptions in two stages. ReadOptions fills an Inputs
 * with raw texts and flags by way of the option table and notes in `given` which options appeared;
 * CheckValues then converts and range-checks the texts into the run's settings, with helpers for
 * the size, the device and the steady window. The order inside CheckValues matters, since the size
 * is compared with the block size and the steady window with the slice. The first check that fails
 * puts its message in `error` and ends the parse.
 */
#include "cli/options/SustainedOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>

#include "cli/options/OptionTable.h"
#include "platform/values/SizeText.h"
#include "platform/os/Process.h"

namespace korvex {
namespace {

// Both the least block size and the step it goes in.
constexpr std::int64_t kSector = 4096;
// 67108864 bytes, small enough that a checked block size fits the 32-bit field it is cast to.
constexpr std::int64_t kMostBlock = std::int64_t{64} << 20;

// A decimal number in (low, high], or nothing.
std::optional<double> ParseNumber(const std::string& text, double low, double high) {
  // strtod reports a value out of its range only through errno, which it never clears itself, so
  // an old error would otherwise refuse a good number.
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // Written as !(value > low) so that NaN, for which each comparison is false, is refused as well;
  // infinity fails against `high`. `end` must have reached the terminator, so "5x" is no number.
  // The low bound is exclusive: with low 0, "0" is refused.
  if (text.empty() || *end != '\0' || errno != 0 || !(value > low) || value > high) {
    return std::nullopt;
  }
  return value;
}

// The options as typed, before any check. An empty text can mean left out or given without a
// value, so code that must tell these apart asks `given` instead.
struct Inputs {
  std::string sustained;
  std::string surface;
  std::string device;
  std::string destroy_data_on;
  std::string temp_path;
  std::string margin;
  std::string block;
  std::string queue_depth;
  std::string slice;
  std::string until_steady;
  std::string slow_below;
  std::string stretch;
  std::string format;
  std::string chart;
  std::string history;
  bool no_verify = false;
  bool keep_file = false;
  bool buffered = false;
  bool help = false;
  bool version = false;
};

using Option = CliOption<Inputs>;

// Owns the text that the --history entry points into through c_str(). It has to stay above
// kOptions, because objects of one source file are initialised in the order they are defined, and
// it must not be a temporary, or the pointer would dangle.
const std::string kHistoryHelp = HistoryHelp();

// One table serves the parser, the synopsis and the option list, so a new option is added here and
// in Inputs, then checked in CheckValues. Designated initialisers must follow the order in which
// CliOption declares its members. An entry names either a `text` member or a `flag` member to
// receive what was typed.
const Option kOptions[] = {
    {.name = "--sustained",
     .value = "[SIZE|fill]",
     .help = "write SIZE (K, M, G, T) or, with fill (the default), the\n"
             "free space less the margin, then read it back and check it",
     .optional_value = true,
     .text = &Inputs::sustained},
    {.name = "--surface",
     .value = "PATH",
     .help = "only read this file or block device (never written) and map\n"
             "its rate against position",
     .text = &Inputs::surface},
    {.name = "--device",
     .value = "DEVICE",
     .help = "write this block device whole instead of a file: DESTROYS\n"
             "everything on it; only with --destroy-data-on naming it too",
     .text = &Inputs::device},
    {.name = "--destroy-data-on",
     .value = "DEVICE",
     .help = "agree that every byte on DEVICE is lost: the device of\n"
             "--device, refused while it is mounted or in use",
     .text = &Inputs::destroy_data_on},
    {.name = "--temp-path",
     .value = "FOLDER",
     .help = "where the file korvex-sustained.bin is made and removed at\n"
             "the end (default: $TMPDIR or /tmp)",
     .text = &Inputs::temp_path},
    {.name = "--margin",
     .value = "SIZE",
     .help = "what a fill leaves free (default: 1G or 2% of the free\n"
             "space, whichever is more)",
     .text = &Inputs::margin},
    {.name = "--block",
     .value = "SIZE",
     .default_value = "1M",
     .help = "bytes a transfer, a multiple of 4K up to 64M (default {})",
     .text = &Inputs::block},
    {.name = "--queue-depth",
     .value = "N",
     .default_value = "1",
     .help = "transfers in flight, 1 to 256 (default {})",
     .text = &Inputs::queue_depth},
    {.name = "--slice",
     .value = "SECONDS",
     .default_value = "1",
     .help = "the time series' slice (default {})",
     .text = &Inputs::slice},
    {.name = "--until-steady",
     .value = "[PCT[:SECONDS]]",
     .help = "stop writing once, after the cliff, every slice of the last\n"
             "SECONDS lies within PCT% of their mean (default 5:60)",
     .optional_value = true,
     .text = &Inputs::until_steady},
    {.name = "--no-verify",
     .help = "write only: no read surface, no check",
     .flag = &Inputs::no_verify},
    {.name = "--keep-file", .help = "leave the written file in place", .flag = &Inputs::keep_file},
    {.name = "--buffered",
     .help = "through the page cache instead of direct I/O (O_DIRECT)",
     .flag = &Inputs::buffered},
    {.name = "--slow-below",
     .value = "FRACTION",
     .default_value = "0.5",
     .help = "a slow region reads below this share of the median (default {})",
     .text = &Inputs::slow_below},
    {.name = "--stretch",
     .value = "SIZE",
     .help = "a slow region's least length (default: 64M or 8 points)",
     .text = &Inputs::stretch},
    {.name = "--format",
     .value = "text|json|csv",
     .default_value = "text",
     .help = "{} (default), json or csv (one row a time slice)",
     .text = &Inputs::format},
    {.name = "--chart",
     .value = "FILE",
     .help = "also write the SVG chart of the rates to FILE",
     .text = &Inputs::chart},
    {.name = "--history",
     .value = "[FILE]",
     .help = kHistoryHelp.c_str(),
     .optional_value = true,
     .text = &Inputs::history},
    {.name = kVersion, .help = "the program's name and version", .flag = &Inputs::version},
    {.name = kHelp, .short_name = "-h", .help = "this text", .flag = &Inputs::help},
};

// Returns false so that a check can set its message and leave in one statement.
bool Fail(std::string& error, const std::string& text) {
  error = text;
  return false;
}

// Needs run.block_size already set. With the default 1M block, a size of 512K is refused because
// it wouldn't hold a single block. For a fill, run.size is left untouched and size_text says
// "fill".
bool CheckSize(const Inputs& inputs, SustainedOptions& options, std::string& error) {
  options.size_text = inputs.sustained.empty() ? "fill" : inputs.sustained;
  if (options.size_text == "fill") return true;
  const auto size = ParseSizeText(options.size_text);
  if (!size || *size < options.run.block_size) {
    return Fail(error, "--sustained takes fill or a size of at least one block such as 8G, not " +
                           options.size_text);
  }
  options.run.size = *size;
  return true;
}

// A device is written only when --destroy-data-on names it as well (that they are one device is
// checked when it is claimed); a file's options don't go with it.
bool CheckDevice(const Inputs& inputs, const std::set<std::string>& given, SustainedInputs& run,
                 std::string& error) {
  // Asks `given` rather than the text, so a --device with an empty name is reported instead of
  // being taken for a test on a file.
  const bool device = given.count("--device") != 0;
  if (!device) {
    if (given.count("--destroy-data-on") == 0) return true;
    return Fail(error, "--destroy-data-on goes with --device, the device to write");
  }
  if (inputs.device.empty()) return Fail(error, "--device needs a block device name");
  if (given.count("--destroy-data-on") == 0) {
    return Fail(error, "--device " + inputs.device +
                           " destroys everything on it: name it with --destroy-data-on " +
                           inputs.device + " as well to go on");
  }
  // `given` is needed here too: inputs.temp_path starts out as the system's folder, so its text
  // can't show whether --temp-path was typed.
  for (const char* option : {"--temp-path", "--margin", "--keep-file"}) {
    if (given.count(option) != 0) {
      return Fail(error, std::string(option) + " is for a file: leave it out with --device");
    }
  }
  run.device = inputs.device;
  run.destroy_named = inputs.destroy_data_on;
  return true;
}

// Needs run.slice_nanos already set. "5" alone means 5% over 60 seconds, while "5:" and ":60" are
// refused because one side is an empty number. A window shorter than a slice is refused: "5:5"
// fails with a slice of 10 seconds.
bool CheckSteady(const std::string& text, SustainedInputs& run, std::string& error) {
  const std::string value = text.empty() ? "5:60" : text;
  const auto colon = value.find(':');
  const auto percent = ParseNumber(value.substr(0, colon), 0, 100);
  const auto seconds =
      ParseNumber(colon == std::string::npos ? "60" : value.substr(colon + 1), 0, 86400);
  if (!percent || !seconds || *seconds * 1e9 < static_cast<double>(run.slice_nanos)) {
    return Fail(error,
                "--until-steady takes PCT[:SECONDS] such as 5:60, the window at least a "
                "slice, not " +
                    value);
  }
  // The percentage becomes a share and the seconds become nanoseconds: 5:60 gives 0.05 and
  // 60000000000.
  run.steady_band = *percent / 100;
  run.steady_window_nanos = std::llround(*seconds * 1e9);
  return true;
}

// Options are checked even where the chosen test has no use for them, so a bad --block is an error
// with --surface too. On failure `options` may be partly filled, and the caller drops it.
bool CheckValues(const Inputs& inputs, const std::set<std::string>& given,
                 SustainedOptions& options, std::string& error) {
  SustainedInputs& run = options.run;
  const auto block = ParseSizeText(inputs.block);
  if (!block || *block < kSector || *block > kMostBlock || *block % kSector != 0) {
    return Fail(error, "--block takes a multiple of 4K up to 64M, not " + inputs.block);
  }
  run.block_size = static_cast<std::uint32_t>(*block);
  const auto depth = ParseNumber(inputs.queue_depth, 0, 256);
  // ParseNumber lets fractions through, so 0.5 and 2.5 are caught here. Above 0 and whole means at
  // least 1.
  if (!depth || *depth != std::floor(*depth)) {
    return Fail(error,
                "--queue-depth takes a whole number from 1 to 256, not " + inputs.queue_depth);
  }
  run.queue_depth = static_cast<unsigned>(*depth);
  const auto slice = ParseNumber(inputs.slice, 0, 3600);
  if (!slice) return Fail(error, "--slice takes seconds above 0 up to 3600, not " + inputs.slice);
  // Set before CheckSteady runs, which compares its window with it. A slice of 0.25 becomes
  // 250000000 nanoseconds.
  run.slice_nanos = std::llround(*slice * 1e9);
  // Converted only when given; otherwise run.margin keeps its initial value, which leaves the
  // choice of a default to the run. --stretch below works the same way.
  if (given.count("--margin") != 0) {
    const auto margin = ParseSizeText(inputs.margin);
    if (!margin) return Fail(error, "--margin takes a size such as 2G, not " + inputs.margin);
    run.margin = *margin;
  }
  const auto below = ParseNumber(inputs.slow_below, 0, 1);
  if (!below)
    return Fail(error, "--slow-below takes a fraction above 0 up to 1, not " + inputs.slow_below);
  run.slow_below = *below;
  if (given.count("--stretch") != 0) {
    const auto stretch = ParseSizeText(inputs.stretch);
    if (!stretch || *stretch <= 0) {
      return Fail(error, "--stretch takes a size such as 64M, not " + inputs.stretch);
    }
    run.stretch = *stretch;
  }
  if (given.count("--until-steady") != 0 && !CheckSteady(inputs.until_steady, run, error)) {
    return false;
  }
  // A surface run reads something that already exists, so options that shape the written test are
  // refused rather than silently ignored. The size and device checks belong to the other branch,
  // which is why size_text stays empty for a surface run.
  if (given.count("--surface") != 0) {
    if (inputs.surface.empty()) return Fail(error, "--surface needs a file or device name");
    for (const char* option : {"--sustained", "--margin", "--until-steady", "--no-verify",
                               "--keep-file", "--temp-path", "--device", "--destroy-data-on"}) {
      if (given.count(option) != 0) {
        return Fail(error, std::string(option) +
                               " is for the written test: leave it out with "
                               "--surface");
      }
    }
    run.surface_of = inputs.surface;
  } else if (!CheckSize(inputs, options, error) || !CheckDevice(inputs, given, run, error)) {
    return false;
  }
  run.folder = inputs.temp_path;
  run.direct = !inputs.buffered;
  run.verify = !inputs.no_verify;
  run.keep_file = inputs.keep_file;
  options.chart = inputs.chart;
  options.history = inputs.history;
  // An empty history means none, so the name is settled only when --history was typed, with or
  // without a file.
  if (given.count("--history") != 0 && !NameHistoryFile(options.history, error)) return false;
  return true;
}

}  // namespace

// Matches the bare name or the name followed by "=", so --sustained=8G counts and --sustainedly
// doesn't. The arguments aren't parsed yet, so a match at any position is enough.
bool IsSustainedCommand(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    for (const char* name : {"--sustained", "--surface"}) {
      const std::string option = name;
      if (argument == option || argument.rfind(option + "=", 0) == 0) return true;
    }
  }
  return false;
}

std::optional<SustainedOptions> ParseSustainedOptions(const std::vector<std::string>& arguments,
                                                      std::string& error) {
  Inputs inputs;
  // Set before the options are read, so that a --temp-path on the command line replaces it.
  inputs.temp_path = SystemTempFolder();
  std::set<std::string> given;
  if (!ReadOptions<Inputs>(kOptions, arguments, inputs, given, error)) return std::nullopt;
  SustainedOptions options;
  options.help = inputs.help;
  options.version = inputs.version;
  // Help and version return before the values are checked, so --help works beside a bad --block
  // value. Arguments that ReadOptions itself refuses still fail.
  if (options.help || options.version) return options;
  if (!CheckValues(inputs, given, options, error)) return std::nullopt;
  const auto format = ParseOutputFormat(inputs.format, error);
  if (!format) return std::nullopt;
  options.format = *format;
  return options;
}

// The prose between the synopsis and the option list is written by hand: a change to what the
// checks accept, such as the rule for devices, has to be made there as well.
std::string SustainedUsage() {
  return Synopsis<Inputs>(kOptions) +
         "\n"
         "Writes one file sequentially far past any cache, with direct I/O, and reports the\n"
         "rate before the cliff and how long the fast phase lasted, where and when the cliff\n"
         "came (found by change points, not by a threshold), the rate after it with its 95%\n"
         "interval, and later steps (recovery or throttling). Then it reads the file back as\n"
         "a surface (rate against position, slow regions, the slowest stretch) and checks\n"
         "every block: each 4K sector carries its offset, the run's id and a checksum, so a\n"
         "drive that keeps less than it claims (it wraps, drops writes, returns zeros or\n"
         "garbage, flips bits) is told with its real capacity and its first bad offset.\n"
         "The file is removed at the end, on an error and on Ctrl-C. A device is only read,\n"
         "unless --device and --destroy-data-on both name it: then all of it is written.\n"
         "\n" +
         OptionList<Inputs>(kOptions);
}

}  // namespace korvex
