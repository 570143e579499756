// One benchmark run: the header lines, then the stream and block-file reads of the test file and,
// with the write test on, the copies to the temp file and the raw writes, pass by pass, each pass
// timed and rated, each phase averaged. Everything it needs of its host goes through RunHost.
#pragma once

#include <cstdint>
#include <string>

#include "engine/RunHost.h"
#include "engine/RunOptions.h"

namespace korvex {

enum class RunEnd {
  Completed,        // every phase ran; the last line is an average line
  BlockOpenFailed,  // a block-file open failed: the last line is kBlockOpenFailedLine
};

inline constexpr const char* kBlockOpenFailedLine = "AssignFile(): IOError.";

// The buffer size of a run whose buffer-size text is no whole number.
inline constexpr std::int32_t kDefaultBufferSize = 1024;

// Runs the benchmark. Any other failure leaves as one of the error classes of
// platform/Exceptions.h, after the run has closed its files, removed the temp file it created
// and released its storage; the lines added so far stay with the host. With the write test on,
// the temp file's name is reserved for the rest of the run (platform/NameReservation.h), so a
// second run on the same name fails at its start and never disturbs this one. A signal caught
// (platform/Interruption.h) ends the run between two passes with EInterrupted.
RunEnd TestFile(RunHost& host, const std::string& test_file_name, const std::string& temp_file_name);
// The same run, measured as the options say.
RunEnd TestFile(RunHost& host, const std::string& test_file_name, const std::string& temp_file_name,
                const RunOptions& options);

}  // namespace korvex
