// The I/O-error sweep: a whole run (write test on, small files, two passes) is made once to
// count its system calls, then once more for every call, that call failing with a realistic
// error; and again with the reads or the writes cut short from every call on. Each run must end
// as the model of the run's rules says (the same lines, the same error or the block-file open
// line), with no descriptor open, the temp file gone (unless the run's last deletion was the
// call that failed), and the test file's bytes and modification time as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <typeinfo>

#include "engine/BenchmarkRun.h"
#include "platform/errors/Exceptions.h"
#include "platform/os/FaultEnv.h"
#include "platform/os/SystemCodes.h"
#include "platform/os/SystemError.h"
#include "tests/reliability/RunModel.h"
#include "tests/support/Failures.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TempDir.h"

namespace korvex::test {
namespace {

// A run that goes on far longer than the run it was counted on: its next read, write or seek
// raises this, so a loop that never ends fails the test instead of hanging it.
struct Runaway : std::runtime_error {
  Runaway() : std::runtime_error("the run does not end") {}
};

class BoundedEnv : public FaultEnv {
 public:
  explicit BoundedEnv(std::int64_t limit) : limit_(limit) {}
  std::int64_t Read(int fd, void* buffer, std::size_t count) override {
    Guard();
    return FaultEnv::Read(fd, buffer, count);
  }
  std::int64_t Write(int fd, const void* buffer, std::size_t count) override {
    Guard();
    return FaultEnv::Write(fd, buffer, count);
  }
  std::int64_t Seek(int fd, std::int64_t offset, int whence) override {
    Guard();
    return FaultEnv::Seek(fd, offset, whence);
  }

 private:
  void Guard() const {
    if (Calls() > limit_) throw Runaway();
  }
  std::int64_t limit_;
};

// The class of a raised error, by the names of platform/Exceptions.h.
std::string ClassOf(const std::exception& error) {
  if (dynamic_cast<const EInOutError*>(&error)) return "EInOutError";
  if (dynamic_cast<const EFOpenError*>(&error)) return "EFOpenError";
  if (dynamic_cast<const EFCreateError*>(&error)) return "EFCreateError";
  if (dynamic_cast<const EReadError*>(&error)) return "EReadError";
  if (dynamic_cast<const EWriteError*>(&error)) return "EWriteError";
  if (dynamic_cast<const Exception*>(&error)) return "another Exception";
  return typeid(error).name();
}

// The realistic failures of each kind of call.
std::vector<int> ErrorsFor(Call kind) {
  switch (kind) {
    // The last: held by another.
    case Call::Open: return {kAccessDenied, kNotFound, kTooManyOpen, kSharingViolation};
    case Call::Describe: return {kIoError};
    case Call::Truncate: return {kIoError, kFileTooLarge};
    case Call::Read: return {kIoError};
    case Call::Write: return {kDiskFull, kIoError};
    case Call::Seek: return {kInvalidArgument};
    case Call::Close: return {kIoError};
    case Call::Lookup: return {kNotFound, kAccessDenied};
    case Call::Remove: return {kAccessDenied};
    case Call::LookupLink: return {kAccessDenied};
    // Held by another process; out of descriptors.
    case Call::ReserveName: return {kNameTaken, kTooManyOpen};
    default: return {};
  }
}

struct SweepCase {
  const char* name;
  std::string test_bytes;
  std::int32_t buffer_size;
  bool temp_is_test;  // the temp file name is a hard link to the test file
};

std::ostream& operator<<(std::ostream& out, const SweepCase& c) { return out << c.name; }

struct Observed {
  ModelOutcome::End end = ModelOutcome::End::Completed;
  std::string error_class;
  std::string message;
  std::vector<std::string> lines;
  std::vector<Call> calls;
  bool descriptors_open = false;
};

class IoSweep : public ::testing::TestWithParam<SweepCase> {
 protected:
  IoSweep() {
    WriteFile(test_file_, GetParam().test_bytes);
    if (GetParam().temp_is_test) {
      std::filesystem::create_hard_link(Utf8Path(test_file_), Utf8Path(temp_file_));
    }
    test_file_before_ = std::filesystem::last_write_time(Utf8Path(test_file_));
    setup_.test_file = test_file_;
    setup_.temp_file = temp_file_;
    setup_.test_size = static_cast<std::int64_t>(GetParam().test_bytes.size());
    setup_.buffer_size = GetParam().buffer_size;
    setup_.passes = 2;
    setup_.raw_size = 0;
    setup_.temp_is_test = GetParam().temp_is_test;
    clean_ = ModelRun(setup_, {});
  }

  ~IoSweep() override {
    std::cout << GetParam().name << ": " << runs_ << " runs, " << clean_.calls.size()
              << " calls in a clean run\n";
  }

  Observed Run(const Injection& injection) {
    BoundedEnv env(static_cast<std::int64_t>(clean_.calls.size()) * 20 + 1000);
    env.StepClock(0, 1000);
    if (injection.fail_call > 0) env.FailNth(injection.fail_call, injection.error_number);
    if (injection.shorten) {
      env.ShortenFrom(*injection.shorten, injection.shorten_from, injection.shorten_to);
    }
    RecordingHost host;
    host.buffer_size = std::to_string(GetParam().buffer_size);
    host.passes = "2";
    host.raw_size = "0";
    Observed observed;
    {
      ScopedEnv scoped(env);
      try {
        const RunEnd end = TestFile(host, test_file_, temp_file_);
        observed.end = end == RunEnd::Completed ? ModelOutcome::End::Completed
                                                : ModelOutcome::End::BlockOpenFailed;
      } catch (const std::exception& error) {
        observed.end = ModelOutcome::End::Raised;
        observed.error_class = ClassOf(error);
        observed.message = error.what();
      }
    }
    observed.lines = host.Lines();
    observed.calls = env.Log();
    observed.descriptors_open = !env.OpenDescriptors().empty();
    ++runs_;
    return observed;
  }

  // The failures recorded so far in this test.
  static int Failures() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
  }

  // One run with the injection against the model. False when anything differed.
  bool Check(const Injection& injection, const std::string& what) {
    SCOPED_TRACE(what);
    const int failures = Failures();
    const int descriptors = OpenDescriptorCount();
    const ModelOutcome expected = ModelRun(setup_, injection);
    const Observed got = Run(injection);
    EXPECT_EQ(static_cast<int>(got.end), static_cast<int>(expected.end));
    EXPECT_EQ(got.error_class, expected.error_class);
    EXPECT_EQ(got.message, expected.message);
    EXPECT_EQ(got.lines, expected.lines);
    // The run made the calls the model made, in order, up to its end.
    const bool calls_agree =
        got.calls.size() >= expected.calls.size() &&
        std::equal(expected.calls.begin(), expected.calls.end(), got.calls.begin()) &&
        (expected.end != ModelOutcome::End::Completed || got.calls.size() == expected.calls.size());
    EXPECT_TRUE(calls_agree) << FirstDifference(expected, got.calls);
    EXPECT_FALSE(got.descriptors_open);
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    // A second name of the test file stays whatever happens.
    if (GetParam().temp_is_test) {
      EXPECT_TRUE(Exists(temp_file_));
    }
    const bool temp_left = Exists(temp_file_) && !GetParam().temp_is_test;
    EXPECT_EQ(temp_left, expected.temp_file_left);
    if (temp_left) std::filesystem::remove(Utf8Path(temp_file_));
    EXPECT_EQ(ReadFile(test_file_), GetParam().test_bytes);
    EXPECT_EQ(std::filesystem::last_write_time(Utf8Path(test_file_)), test_file_before_);
    return Failures() == failures;
  }

  static std::string FirstDifference(const ModelOutcome& expected, const std::vector<Call>& got) {
    for (std::size_t i = 0; i < expected.calls.size(); ++i) {
      if (i >= got.size()) return "the run made only " + std::to_string(got.size()) + " calls";
      if (got[i] != expected.calls[i]) {
        return "call " + std::to_string(i + 1) + ": expected " + expected.places[i] + ", got " +
               CallName(got[i]);
      }
    }
    return "the run made " + std::to_string(got.size()) + " calls, the model " +
           std::to_string(expected.calls.size());
  }

  std::string Describe(std::int64_t call, int error) const {
    return "call " + std::to_string(call) + " (" + clean_.places[call - 1] + ") fails with " +
           SystemMessage(error);
  }

  TempDir dir_;
  const std::string test_file_ = dir_.File("test.bin");
  const std::string temp_file_ = dir_.File("write_test.tmp");
  std::filesystem::file_time_type test_file_before_;
  ModelSetup setup_;
  ModelOutcome clean_;
  int runs_ = 0;
};

constexpr int kFailingCasesShown = 5;

TEST_P(IoSweep, CleanRunMakesTheModelledCalls) {
  const Observed got = Run({});
  EXPECT_EQ(static_cast<int>(got.end), static_cast<int>(clean_.end));
  EXPECT_EQ(got.message, clean_.message);
  EXPECT_EQ(got.lines, clean_.lines);
  EXPECT_EQ(got.calls.size(), clean_.calls.size()) << FirstDifference(clean_, got.calls);
  EXPECT_TRUE(std::equal(clean_.calls.begin(), clean_.calls.end(), got.calls.begin(),
                         got.calls.end()))
      << FirstDifference(clean_, got.calls);
}

TEST_P(IoSweep, EveryCallFailsInTurn) {
  int failing = 0;
  for (std::int64_t call = 1; call <= static_cast<std::int64_t>(clean_.calls.size()); ++call) {
    for (const int error : ErrorsFor(clean_.calls[call - 1])) {
      const Injection injection{.fail_call = call, .error_number = error, .shorten = {}};
      if (!Check(injection, Describe(call, error)) && ++failing == kFailingCasesShown) {
        FAIL() << "more failing cases follow";
      }
    }
  }
}

TEST_P(IoSweep, TransfersCutShortFromEveryCallOn) {
  int failing = 0;
  for (const Call kind : {Call::Read, Call::Write}) {
    const auto calls = std::count(clean_.calls.begin(), clean_.calls.end(), kind);
    for (std::int64_t from = 1; from <= calls; ++from) {
      for (const std::size_t most : {std::size_t{0}, std::size_t{1},
                                     static_cast<std::size_t>(GetParam().buffer_size - 1)}) {
        const std::string what = std::string(CallName(kind)) + "s from the " +
                                 std::to_string(from) + "th on move at most " +
                                 std::to_string(most) + " bytes";
        if (!Check({.shorten = kind, .shorten_from = from, .shorten_to = most}, what) &&
            ++failing == kFailingCasesShown) {
          FAIL() << "more failing cases follow";
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, IoSweep,
    ::testing::Values(
        // The last read of each pass gets a part of the buffer.
        SweepCase{"TenBytesBufferFour", "0123456789", 4, false},
        // The size is whole buffers: the block copy's last round reads and writes nothing.
        SweepCase{"EightBytesBufferFour", "01234567", 4, false},
        SweepCase{"EmptyTestFile", "", 4, false},
        // The temp file name is a second name of the test file: refused, whatever fails.
        SweepCase{"TempFileIsTheTestFile", "0123456789", 4, true}),
    [](const ::testing::TestParamInfo<SweepCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korvex::test
