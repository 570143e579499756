// The circumstances of a run that its figures are judged by later: when and on what machine it
// ran, and the file systems and drives under its test file and its temp file's folder with their
// free space before the run. The engine gathers them outside every timed span and hands them up
// with the run's results (engine/results/RunResults.h).
#pragma once

#include <optional>
#include <string>

#include "platform/os/Storage.h"

namespace korvex {

// A file or folder of the run and the file system that holds it.
struct PlaceFacts {
  std::string path;
  std::optional<FileSystemFacts> file_system;  // none when the path can't be looked at
};

struct RunFacts {
  std::string started;  // UTC, ISO 8601 to the second: "2024-05-01T12:34:56Z"
  std::string host;     // the machine's name
  std::string kernel;   // "Linux 6.1.0-18-amd64"
  std::string cpu_model;  // "" when the system doesn't say
  unsigned logical_cpus = 0;  // 0 when unknown
  PlaceFacts test_file;
  PlaceFacts temp_folder;  // the folder the temp file goes to
};

// The facts as they are now, for a run of `test_file` with the temp file `temp_file`.
RunFacts GatherRunFacts(const std::string& test_file, const std::string& temp_file);
// The same for a run that makes its files in `folder`.
RunFacts GatherRunFactsIn(const std::string& test_file, const std::string& folder);

}  // namespace korvex
