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

  // Standard output and standard error go through files of the folder; the notes are parted
  // from standard error as RunBinary parts them.
  BinaryResult RunCliHere(const std::vector<std::string>& arguments) const {
    const std::string out = dir_.File("stdout-here.txt");
    const std::string err = dir_.File("stderr-here.txt");
    std::fflush(stdout);
    std::fflush(stderr);
    const int saved_out = dup(1);
    const int saved_err = dup(2);
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    close(out_fd);
    close(err_fd);
    UseByteStreams();  // as korvex-cli's main does
    const int exit_code = RunCli(arguments);
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    close(saved_out);
    close(saved_err);
    BinaryResult result{exit_code, ReadFile(out), "", {}};
    result.err = WithoutNotes(ReadFile(err), &result.notes);
    return result;
  }

  TempDir dir_;
  const std::string test_file_ = dir_.File("test.bin");
  const std::string temp_path_ = dir_.File("");

 private:
  std::vector<std::string> options_;
};

}  // namespace korvex::test
