// korvex-cli in tests: a folder with a test file, and the real binary run on it as scripts run
// it, or RunCli in this process with its standard output caught, for runs that need an injected
// fault.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cli/Cli.h"
#include "platform/os/Process.h"
#include "tests/support/RunBinary.h"
#include "tests/support/TempDir.h"

namespace korvex::test {

class CliProcess : public ::testing::Test {
 protected:
  // The test file holds `size` bytes of `fill`; `options` follow the test file and temp path in
  // every Arguments().
  explicit CliProcess(std::vector<std::string> options = {}, std::size_t size = 100000,
                      char fill = 'k')
      : options_(std::move(options)) {
    WriteFile(test_file_, std::string(size, fill));
  }

  // --test-file, --temp-path, the fixture's options, then `extra`.
  std::vector<std::string> Arguments(const std::vector<std::string>& extra) const {
    std::vector<std::string> arguments{"--test-file", test_file_, "--temp-path", temp_path_};
    arguments.insert(arguments.end(), options_.begin(), options_.end());
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
  }

  // The binary, with RunBinary's environment settings and in-child action.
  BinaryResult RunCliBinary(const std::vector<std::string>& arguments,
                            const std::vector<std::string>& environment = {},
                            const std::function<void()>& in_child = {}) const {
    return RunBinary(KORVEX_CLI, dir_, arguments, environment, in_child);
  }

  // Standard output goes through a file of the folder; standard error is left alone.
  BinaryResult RunCliHere(const std::vector<std::string>& arguments) const {
    const std::string out = dir_.File("stdout-here.txt");
    std::fflush(stdout);
    const int saved = dup(1);
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out_fd, 1);
    close(out_fd);
    UseByteStreams();  // as korvex-cli's main does
    const int exit_code = RunCli(arguments);
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    return {exit_code, ReadFile(out), "", {}};
  }

  TempDir dir_;
  const std::string test_file_ = dir_.File("test.bin");
  const std::string temp_path_ = dir_.File("");

 private:
  std::vector<std::string> options_;
};

}  // namespace korvex::test
