#include "app/CliOptions.h"

#include <cstdlib>

namespace korvex {
namespace {

std::string DefaultTempPath() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string path = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
  if (path.back() != '/') path += '/';
  return path;
}

}  // namespace

std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& arguments,
                                          std::string& error) {
  CliOptions options;
  options.temp_path = DefaultTempPath();
  bool have_test_file = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    std::optional<std::string> inline_value;
    if (const auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
      inline_value = name.substr(equals + 1);
      name.resize(equals);
    }
    if (name == "--help" || name == "--no-write-test") {
      if (inline_value) {
        error = name + " takes no value";
        return std::nullopt;
      }
      if (name == "--help") {
        options.help = true;
      } else {
        options.write_test = false;
      }
      continue;
    }
    std::string* target = name == "--test-file"     ? &options.test_file
                          : name == "--temp-path"   ? &options.temp_path
                          : name == "--buffer-size" ? &options.buffer_size
                          : name == "--passes"      ? &options.passes
                          : name == "--raw-size"    ? &options.raw_size
                                                    : nullptr;
    if (target == nullptr) {
      error = "unknown option " + arguments[i];
      return std::nullopt;
    }
    if (!inline_value && i + 1 == arguments.size()) {
      error = name + " needs a value";
      return std::nullopt;
    }
    *target = inline_value ? *inline_value : arguments[++i];
    have_test_file = have_test_file || target == &options.test_file;
  }
  if (!have_test_file && !options.help) {
    error = "--test-file is required";
    return std::nullopt;
  }
  return options;
}

std::string CliUsage() {
  return "usage: korvex-cli --test-file PATH [--temp-path TEXT] [--buffer-size TEXT]\n"
         "                  [--passes TEXT] [--raw-size TEXT] [--no-write-test]\n"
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
         "  --help              this text\n"
         "\n"
         "Exit status: 0 done, 1 failed (the error on standard error), 2 a block-file open\n"
         "failed (\"AssignFile(): IOError.\"), 64 bad options.\n";
}

}  // namespace korvex
