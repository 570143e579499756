// A model of one run at the level of its system calls, written from the rules that the run and
// its two file-access methods follow: which calls each step makes, in which order, what a failed
// or shortened call does to the step, and what the run then adds or raises. It gives the expected
// outcome of a run with one injected fault, or with reads or writes cut short from some call on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/FaultEnv.h"

namespace korvex::test {

struct ModelSetup {
  std::string test_file;
  std::string temp_file;
  std::int64_t test_size = 0;  // bytes in the test file
  std::int32_t buffer_size = 0;
  std::int32_t passes = 0;
  std::int64_t raw_size = 0;   // bytes
  bool temp_is_test = false;   // the temp file name denotes the test file
};

// What FaultEnv is told: fail call `fail_call` (1-based over every call but the clock) with
// `error_number`, and/or cut the reads or writes from call `shorten_from` of that kind on.
struct Injection {
  std::int64_t fail_call = 0;
  int error_number = 0;
  std::optional<Call> shorten;
  std::int64_t shorten_from = 0;
  std::size_t shorten_to = 0;
};

struct ModelOutcome {
  enum class End { Completed, BlockOpenFailed, Raised } end = End::Completed;
  std::string error_class;  // "EInOutError" etc. when Raised
  std::string message;
  std::vector<std::string> lines;
  // The calls up to the end of the run, or up to the call whose failure ends it: the real run's
  // log starts with exactly these.
  std::vector<Call> calls;
  // Where each call is made, for messages ("TFileStream read-write 2: Read").
  std::vector<std::string> places;
  bool temp_file_left = false;  // the temp file is still on disk after the run
};

ModelOutcome ModelRun(const ModelSetup& setup, const Injection& injection);

// The name of the call kind, for messages.
const char* CallName(Call kind);

}  // namespace korvex::test
