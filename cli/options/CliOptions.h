// The command line of korvex-cli: the box texts of one run, taken verbatim, and how to run and
// report it (the output format, an uncached run, a buffer-size sweep and its chart).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvex {

enum class OutputFormat { Text, Json, Csv };

// The help of --history, and the file it names: `file` as given, or the default history file when
// it is ""; false with `error` set when the system names no folder for the default.
std::string HistoryHelp();
bool NameHistoryFile(std::string& file, std::string& error);

// The --format value ("text", "json" or "csv"), or nothing with `error` set.
std::optional<OutputFormat> ParseOutputFormat(const std::string& text, std::string& error);

// The buffer sizes of a sweep: powers of two from `from` to `to`.
struct SweepRange {
  std::int32_t from;
  std::int32_t to;
};

struct CliOptions {
  std::string test_file;
  bool make_test_file = false;  // no --test-file: the run makes one of test_size bytes
  std::int64_t test_size = 0;
  std::string temp_path;  // the folder text the temp file name is joined to
  std::string buffer_size;
  std::string passes;
  std::string raw_size;
  bool write_test = true;
  bool help = false;
  bool version = false;
  OutputFormat format = OutputFormat::Text;
  bool uncached = false;
  std::optional<SweepRange> sweep;
  bool all_methods = false;  // a sweep measures the stream method too
  std::string chart;         // the SVG file a sweep draws its chart in; empty for none
  bool summary = true;       // a text run ends with the summary of its phases
  std::string history;       // the JSON Lines file the run's document is added to; empty for none
  // The moment the first pass starts, in ns since the Unix epoch by the wall clock; none for at
  // once. The test file is made before it.
  std::optional<std::int64_t> start_at;
};

// The options, or nothing when the command line is wrong (then `error` says why, in one line).
// An option left out gets its default; the default temp path is the system's temporary folder
// (TMPDIR, else /tmp) with a trailing "/". A buffer size that starts with a digit and ends in K,
// M or G is the console's own form: it becomes its whole-number text, or a usage error when it is
// no such size. Every other box text stays verbatim.
std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& arguments,
                                          std::string& error);

// The usage text, ending in a line break.
std::string CliUsage();

}  // namespace korvex
