// The command line that korvex_syscall_loop and korvex_phase_pairs share:
// PROGRAM TEST_FILE TEMP_FILE BUFFER_BYTES N RAW_MIB, where N counts passes or pass pairs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace korvex::bare {

struct LoopArguments {
  std::string test_file;
  std::string temp_file;
  std::int32_t count;  // the buffer's bytes
  int n;
  const char* raw_mib;
};

// The arguments; nothing when they are off, after the usage or the error on standard error
// (the program then exits 64). `n_name` is N's name in both texts.
inline std::optional<LoopArguments> ParseLoopArguments(int argc, char** argv, const char* program,
                                                       const char* n_name) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s TEST_FILE TEMP_FILE BUFFER_BYTES %s RAW_MIB\n", program, n_name);
    return std::nullopt;
  }
  const LoopArguments arguments{argv[1], argv[2], static_cast<std::int32_t>(std::atol(argv[3])),
                                std::atoi(argv[4]), argv[5]};
  if (arguments.count < 1 || arguments.n < 1) {
    std::fprintf(stderr, "%s: BUFFER_BYTES and %s must be at least 1\n", program, n_name);
    return std::nullopt;
  }
  return arguments;
}

}  // namespace korvex::bare
