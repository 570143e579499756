#include "cli/CliOptions.h"

#include <cstdlib>
#include <limits>
#include <set>

#include "cli/SizeText.h"

namespace korvex {
namespace {

// The largest power of two that a buffer size (a signed 32-bit number) can be.
constexpr std::int64_t kLargestSweepSize = std::int64_t{1} << 30;

std::string DefaultTempPath() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string path = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
  if (path.back() != '/') path += '/';
  return path;
}

// One sweep size: a size text (cli/SizeText.h) that is a power of two up to 1G. Nothing, with
// `error` set, for any other text.
std::optional<std::int32_t> ParseSweepSize(const std::string& text, std::string& error) {
  const auto size = ParseSizeText(text);
  if (!size) {
    error = "--sweep: " + text + " is not a size like 512, 4K, 64K or 1M";
    return std::nullopt;
  }
  // This limit also makes the cast at the end sound: 1G is 1073741824, and the next power of two,
  // 2147483648, no longer fits in 32 signed bits.
  if (*size > kLargestSweepSize) {
    error = "--sweep: " + text + " is larger than 1G, the largest buffer size";
    return std::nullopt;
  }
  // Subtracting 1 flips the lowest set bit and those below it, so the AND is zero for a single set
  // bit: 4096 & 4095 is 0, but 6 & 5 is 4. Zero needs its own test, since 0 & -1 is 0 too.
  if (*size == 0 || (*size & (*size - 1)) != 0) {
    error = "--sweep: " + text + " is not a power of two";
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*size);
}

// "FROM..TO", FROM no larger than TO.
std::optional<SweepRange> ParseSweep(const std::string& text, std::string& error) {
  // The first ".." divides the text: in "512..64M" it is at 3, which leaves "512" before it and
  // "64M" from 5 on.
  const std::size_t dots = text.find("..");
  if (dots == std::string::npos) {
    error = "--sweep takes FROM..TO, such as 512..64M";
    return std::nullopt;
  }
  const auto from = ParseSweepSize(text.substr(0, dots), error);
  if (!from) return std::nullopt;
  const auto to = ParseSweepSize(text.substr(dots + 2), error);
  if (!to) return std::nullopt;
  // Equal ends are accepted: "4K..4K" is a sweep of one size.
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
  bool no_write_test = false;
};

// One option of the command line: how the usage shows it, what it takes and where it goes.
struct CliOption {
  const char* name;
  const char* short_name = nullptr;     // a one-letter form, such as "-h"
  const char* value = nullptr;          // the value's name in the usage; nullptr for a flag
  // The text when it is left out; nullptr for none (the temp path's is worked out at the start).
  const char* default_value = nullptr;
  const char* help;  // its lines in the usage, "{}" standing for the default
  const char* needs = nullptr;  // the option it only goes with
  std::string Inputs::*text = nullptr;  // where an option with a value puts it
  bool Inputs::*flag = nullptr;         // the switch a flag sets
};

constexpr const char* kVersion = "--version";
constexpr const char* kHelp = "--help";

// In the order of the usage.
const CliOption kOptions[] = {
    {.name = "--test-file",
     .value = "PATH",
     .help = "the file to read (never written); without it, a file of\n"
             "random bytes made in the temp folder, removed at the end",
     .text = &Inputs::test_file},
    {.name = "--test-size",
     .value = "SIZE",
     .default_value = "1G",
     .help = "without --test-file: the size of the file made, in bytes\n"
             "or with K, M or G (1024-based; default {})",
     .text = &Inputs::test_size_text},
    {.name = "--temp-path",
     .value = "TEXT",
     .help = "folder text for the temporary file, joined directly with\n"
             "\"write_test.tmp\" (default: $TMPDIR or /tmp, with a \"/\")",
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
     .value = "text|json",
     .default_value = "text",
     .help = "{}: the result lines (default); json: one JSON document at\n"
             "the end with the inputs, every pass and average, and on a\n"
             "failure an \"error\" member (progress and errors on stderr)",
     .text = &Inputs::format_text},
    {.name = "--uncached",
     .help = "drop PATH from the page cache before every pass that reads\n"
             "it, and flush every copy and write to the drive inside its\n"
             "timed span, so the rates are the drive's",
     .flag = &Inputs::uncached},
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

const CliOption* FindOption(const std::string& name) {
  for (const CliOption& option : kOptions) {
    if (name == option.name || (option.short_name != nullptr && name == option.short_name)) {
      return &option;
    }
  }
  return nullptr;
}

// The two size options: the test size, for a made test file only, and a buffer size with a
// suffix, which becomes the whole-number text the run reads (other texts stay as given).
bool CheckSizes(Inputs& inputs, const std::set<std::string>& given, std::string& error) {
  // Asked of `given` and not of the text, which holds the default 1G even when --test-size was not
  // typed.
  if (given.count("--test-size") != 0 && given.count("--test-file") != 0) {
    error = "--test-size is the size of the test file made without --test-file: leave one out";
    return false;
  }
  // With --test-file this parses the default, as a typed size was refused above; make_test_file is
  // then false, which tells the run to make no file.
  const auto test_size = ParseSizeText(inputs.test_size_text);
  if (!test_size) {
    error = "--test-size: " + inputs.test_size_text + " is not a size like 512K, 64M or 1G";
    return false;
  }
  inputs.test_size = *test_size;
  inputs.make_test_file = given.count("--test-file") == 0;
  const std::string& text = inputs.buffer_size;
  // "64K" passes this test and is converted, while "1024" (no suffix) and "abcK" (no leading
  // digit) go on to the run as typed. The empty test has to come first, because front() of an
  // empty string is undefined.
  const bool console_form =
      !text.empty() && text.front() >= '0' && text.front() <= '9' && HasSizeSuffix(text);
  if (!console_form) return true;
  const auto buffer_size = ParseSizeText(inputs.buffer_size);
  // The limit is that of a signed 32-bit number: 2G is 2147483648, one too many, and is refused.
  if (!buffer_size || *buffer_size > std::numeric_limits<std::int32_t>::max()) {
    error = "--buffer-size: " + inputs.buffer_size + " is not a size from 1 byte to 2147483647";
    return false;
  }
  // The run reads this box as a whole number, so "64K" is replaced by "65536".
  inputs.buffer_size = std::to_string(*buffer_size);
  return true;
}

// The checks that need the whole command line: the option values that must be one of a few, and
// the options that only go together or only apart.
bool CheckCombination(Inputs& inputs, const std::set<std::string>& given, std::string& error) {
  if (!CheckSizes(inputs, given, error)) return false;
  const std::string& format = inputs.format_text;
  if (format != "text" && format != "json") {
    error = "--format is text or json, not " + format;
    return false;
  }
  inputs.format = format == "json" ? OutputFormat::Json : OutputFormat::Text;
  for (const CliOption& option : kOptions) {
    const bool alone = option.needs != nullptr && given.count(option.needs) == 0;
    if (alone && given.count(option.name) != 0) {
      error = std::string(option.name) + " needs " + option.needs;
      return false;
    }
  }
  if (given.count("--sweep") == 0) return true;
  if (given.count("--buffer-size") != 0) {
    error = "--sweep gives the buffer sizes: leave out --buffer-size";
    return false;
  }
  if (given.count("--chart") != 0 && inputs.chart.empty()) {
    error = "--chart needs a file name";
    return false;
  }
  inputs.sweep = ParseSweep(inputs.sweep_text, error);
  return inputs.sweep.has_value();
}

// The option as the usage's first lines show it: its name and value in brackets, with the
// options that need it inside.
std::string SynopsisItem(const CliOption& option) {
  std::string item = option.name;
  if (option.value != nullptr) item += std::string(" ") + option.value;
  for (const CliOption& needing : kOptions) {
    if (needing.needs != nullptr && needing.needs == std::string(option.name)) {
      item += " " + SynopsisItem(needing);
    }
  }
  return "[" + item + "]";
}

// The first lines: the program and its options, but for --version and --help, filled up to 80
// columns.
std::string Synopsis() {
  constexpr std::size_t kWidth = 80;
  const std::string indent(18, ' ');
  std::string text;
  std::string line = "usage: korvex-cli";
  for (const CliOption& option : kOptions) {
    if (option.needs != nullptr || option.name == std::string(kVersion) ||
        option.name == std::string(kHelp)) {
      continue;
    }
    const std::string item = SynopsisItem(option);
    if (line.size() + 1 + item.size() > kWidth) {
      text += line + "\n";
      line = indent + item;
    } else {
      line += " " + item;
    }
  }
  return text + line + "\n";
}

// An option's lines in the list: its name and value in a column of 20, then its help, with the
// default in place of "{}".
std::string OptionLines(const CliOption& option) {
  constexpr std::size_t kColumn = 20;
  std::string left = option.short_name != nullptr ? std::string(option.short_name) + ", " : "";
  left += option.name;
  if (option.value != nullptr) left += std::string(" ") + option.value;
  std::string help = option.help;
  if (const std::size_t mark = help.find("{}"); mark != std::string::npos) {
    help.replace(mark, 2, option.default_value);
  }
  std::string lines = "  " + left + std::string(kColumn - left.size(), ' ');
  for (const char c : help) {
    lines += c;
    if (c == '\n') lines += std::string(2 + kColumn, ' ');
  }
  return lines + "\n";
}

}  // namespace

std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& arguments,
                                          std::string& error) {
  Inputs inputs;
  for (const CliOption& option : kOptions) {
    if (option.default_value != nullptr) inputs.*option.text = option.default_value;
  }
  inputs.temp_path = DefaultTempPath();
  std::set<std::string> given;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    std::optional<std::string> inline_value;
    if (const auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
      inline_value = name.substr(equals + 1);
      name.resize(equals);
    }
    const CliOption* option = FindOption(name);
    if (option == nullptr) {
      error = "unknown option " + arguments[i];
      return std::nullopt;
    }
    if (option->flag != nullptr) {
      if (inline_value) {
        error = name + " takes no value";
        return std::nullopt;
      }
      inputs.*option->flag = true;
    } else if (!inline_value && i + 1 == arguments.size()) {
      error = name + " needs a value";
      return std::nullopt;
    } else {
      inputs.*option->text = inline_value ? *inline_value : arguments[++i];
    }
    given.insert(option->name);
  }
  inputs.write_test = !inputs.no_write_test;
  if (!inputs.help && !inputs.version && !CheckCombination(inputs, given, error)) return std::nullopt;
  return static_cast<CliOptions>(inputs);  // the options alone, without the texts they came from
}

std::string CliUsage() {
  std::string usage =
      Synopsis() +
      "\n"
      "Measures how fast the drive reads PATH, copies it and writes a new file, pass by\n"
      "pass, through a file stream and through block-file I/O, and prints one line per\n"
      "pass and an average per phase. PATH is only read.\n"
      "\n";
  for (const CliOption& option : kOptions) usage += OptionLines(option);
  return usage +
         "\n"
         "Exit status: 0 done, 1 failed (the error on standard error), 2 a block-file open\n"
         "failed (\"AssignFile(): IOError.\"), 64 bad options.\n";
}

}  // namespace korvex
