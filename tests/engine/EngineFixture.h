// Shared set-up of the engine tests: a folder with a test file, a recording host, and a fault
// Env whose clock advances one microsecond at every reading, so every pass takes exactly 0.001 ms
// and a rate is the byte count divided by 1 (10 bytes give "10.00MB/s").
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/BenchmarkRun.h"
#include "platform/os/FaultEnv.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TempDir.h"

namespace korvex::test {

// A fault Env of its own with the fixture's clock, standing in for the fixture's while it lives:
// for a run that must start from no counted calls, such as each case of a table of faults (with
// the case's one fault).
class CaseEnv : public FaultEnv {
 public:
  CaseEnv() { StepClock(0, 1000); }
  CaseEnv(Call kind, std::int64_t index, int error_number) : CaseEnv() {
    FailNthOf(kind, index, error_number);
  }

 private:
  ScopedEnv scoped_{*this};
};

class EngineTest : public ::testing::Test {
 protected:
  static constexpr const char* kTenBytes = "0123456789";

  EngineTest() : scoped_env_(env_) {
    env_.StepClock(0, 1000);
    WriteFile(test_file_, kTenBytes);
    host_.buffer_size = "4";
    host_.passes = "1";
    host_.raw_size = "0";
  }

  ~EngineTest() override {
    EXPECT_TRUE(env_.OpenDescriptors().empty()) << "a descriptor was left open";
    EXPECT_FALSE(Exists(temp_file_)) << "the temp file was left behind";
  }

  RunEnd Run() { return TestFile(host_, test_file_, temp_file_); }

  TempDir dir_;
  const std::string test_file_ = dir_.File("test.bin");
  const std::string temp_path_ = dir_.File("");
  const std::string temp_file_ = temp_path_ + "write_test.tmp";
  FaultEnv env_;
  ScopedEnv scoped_env_;
  RecordingHost host_;
};

}  // namespace korvex::test
