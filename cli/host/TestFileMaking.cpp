/*
 * Works out the room a run needs beside its test file, then makes that file and enters its name in
 * the options.
 */
#include "cli/host/TestFileMaking.h"

#include <algorithm>

#include "helpers/HelperVarnask.h"
#include "platform/values/IntConvert.h"
#include "platform/values/Units.h"

namespace korvex {

std::int64_t WrittenBeside(const CliOptions& options) {
  if (!options.write_test) return 0;
  std::int32_t raw_size = 0;
  // Text that is no number, or a negative one, counts as 0. The product is taken in 64 bits, as
  // 4096 MiB is already 2^32 bytes.
  const std::int64_t raw_bytes =
      TryStrToInt(options.raw_size, raw_size) ? std::max<std::int64_t>(raw_size, 0) * kMebibyte : 0;
  // A sweep writes only the raw file; a run copies the test file before.
  return options.sweep ? raw_bytes : std::max(options.test_size, raw_bytes);
}

void MakeTestFile(std::optional<MadeTestFile>& made, CliOptions& options, ConsoleHost& host) {
  const auto progress = [&host](std::int64_t written, std::int64_t size) {
    host.ShowProgress("Making the test file: " + FormatSize(written) + " of " + FormatSize(size) +
                      "...");
  };
  // If this throws, `made` is left empty and options.test_file keeps its old value.
  made.emplace(options.temp_path, options.test_size, WrittenBeside(options), progress);
  host.ClearProgress();
  options.test_file = made->Name();
  host.Notice("Test file made: " + made->Name() + " (" + FormatSize(options.test_size) +
              " of random bytes, removed at the end)");
}

}  // namespace korvex
