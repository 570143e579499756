// Runs that fail: the error each failure gives, the lines added before it, and that every path
// closes its files, removes the temp file it created and never touches the test file.
#include <gmock/gmock.h>

#include <filesystem>
#include <vector>

#include "platform/errors/Exceptions.h"
#include "platform/os/SystemCodes.h"
#include "platform/os/SystemError.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/Failures.h"

namespace korvex::test {
namespace {

using ::testing::Property;
using ::testing::Throws;
using ::testing::ThrowsMessage;

TEST_F(EngineTest, InputsThatEndTheRunBeforeAnyLine) {
  struct Case {
    const char* buffer_size;
    const char* passes;
    const char* message;
  } cases[] = {
      {"4", "ten", "'ten' is not a valid integer value"},
      {"4", "5 ", "'5 ' is not a valid integer value"},
      {"4", "", "'' is not a valid integer value"},
      {"4", "-3", "Range check error"},
      {"-1", "1", "Range check error"},
      {"4", "214748365", "Range check error"},  // the time table would pass 2^31 bytes
      {"0", "1", "Buffer size 0 is too small: every read and write needs at least 1 byte"},
  };
  for (const Case& c : cases) {
    host_.buffer_size = c.buffer_size;
    host_.passes = c.passes;
    EXPECT_THAT([&] { Run(); }, ThrowsMessage<Exception>(c.message));
    EXPECT_TRUE(host_.events.empty()) << c.message;
  }
}

TEST_F(EngineTest, PassCountZeroFailsAtTheFirstAverage) {
  host_.passes = "0";
  EXPECT_THAT([&] { Run(); }, ThrowsMessage<EInvalidOp>("Invalid floating point operation"));
  EXPECT_EQ(host_.events, (std::vector<std::string>{"Test File size: 10 Bytes", "Buffer size: 4 Bytes"}));
}

TEST_F(EngineTest, MissingTestFile) {
  const std::string missing = dir_.File("missing.bin");
  EXPECT_THAT([&] { TestFile(host_, missing, temp_file_); },
              ThrowsMessage<EFOpenError>("Cannot open file \"" + missing + "\". " +
                                         TextOf(kNotFound, "No such file or directory")));
  EXPECT_EQ(host_.events, (std::vector<std::string>{"Test File size: -1 Bytes", "Buffer size: 4 Bytes"}));
}

TEST_F(EngineTest, CounterThatDoesNotAdvance) {
  env_.FreezeClock(42);
  EXPECT_THAT([&] { Run(); }, ThrowsMessage<EZeroDivide>("Floating point division by zero"));
  WriteFile(test_file_, "");
  EXPECT_THAT([&] { Run(); }, ThrowsMessage<EInvalidOp>("Invalid floating point operation"));
}

TEST_F(EngineTest, BadRawSizeEndsTheRunAfterTheCopies) {
  host_.raw_size = "500MB";
  EXPECT_THAT([&] { Run(); }, ThrowsMessage<EConvertError>("'500MB' is not a valid integer value"));
  EXPECT_EQ(host_.Lines().back(), "AssignFile() read-write average: 00.00:00.00 (10.00MB/s)");
}

TEST_F(EngineTest, TestFileGoneBeforeTheBlockFileRead) {
  host_.at_pump = [this](int pump) {
    if (pump == 2) std::filesystem::remove(test_file_);
  };
  EXPECT_EQ(Run(), RunEnd::BlockOpenFailed);
  const auto lines = host_.Lines();
  EXPECT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3], "TFileStream read average: 00.00:00.00 (10.00MB/s)");
  EXPECT_EQ(lines[4], "AssignFile(): IOError.");
  EXPECT_EQ(host_.events.back(), "AssignFile(): IOError.");  // no pump after it
}

TEST_F(EngineTest, BlockCopyOpenFailureRemovesTheCopyItCreated) {
  host_.at_pump = [this](int pump) {
    if (pump == 5) std::filesystem::remove(test_file_);  // after the stream copy average
  };
  EXPECT_EQ(Run(), RunEnd::BlockOpenFailed);
  EXPECT_EQ(host_.Lines().back(), "AssignFile(): IOError.");
  EXPECT_EQ(host_.Lines()[host_.Lines().size() - 2],
            "TFileStream read-write average: 00.00:00.00 (12.00MB/s)");
}

// Each pass removes the temp file and makes it anew, so a link planted at its name between two
// passes meets the next create, whichever method: refused, the test file untouched.
TEST_F(EngineTest, ALinkPlantedBetweenPassesIsNeverWrittenThrough) {
  struct Case {
    int pump;  // pumps with two passes: 1-4 in the reads, 5 after the first stream copy pass
    bool hard;
    RunEnd end;          // when the create sets an I/O code rather than raising
    const char* reason;  // the stream create's refusal
  };
  std::vector<Case> cases = {
      {5, true, RunEnd::Completed, "It is a file with other hard links"},
      {7, true, RunEnd::BlockOpenFailed, nullptr},  // before the block copy: its open line
  };
#ifndef _WIN32  // a symbolic link
  cases.push_back({5, false, RunEnd::Completed, "It is a symbolic link"});
#endif
  const std::filesystem::path test_file = Utf8Path(test_file_);
  const auto before = std::filesystem::last_write_time(test_file);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pump);
    RecordingHost host = host_;  // its pumps counted from 1
    host.passes = "2";
    host.at_pump = [&](int pump) {
      if (pump != c.pump) return;
      if (c.hard) {
        std::filesystem::create_hard_link(test_file, Utf8Path(temp_file_));
      } else {
        std::filesystem::create_symlink(test_file, Utf8Path(temp_file_));
      }
    };
    const auto run = [&] { return TestFile(host, test_file_, temp_file_); };
    if (c.reason != nullptr) {
      EXPECT_THAT(run, ThrowsMessage<EFCreateError>("Cannot create file \"" + temp_file_ +
                                                    "\". " + c.reason));
    } else {
      EXPECT_EQ(run(), c.end);
      EXPECT_EQ(host.Lines().back(), "AssignFile(): IOError.");
    }
    ASSERT_TRUE(std::filesystem::remove(Utf8Path(temp_file_)));  // the planted link, still there
    EXPECT_EQ(ReadFile(test_file_), kTenBytes);
    EXPECT_EQ(std::filesystem::last_write_time(test_file), before);
    EXPECT_EQ(std::filesystem::hard_link_count(test_file), 1u);
  }
}

TEST_F(EngineTest, BlockWriteCreateFailureInALaterPass) {
  host_.passes = "2";
  // Opens: two a read pass, two a copy pass, one a write pass; the 16th is the last pass's.
  env_.FailNthOf(Call::Open, 16, EACCES);
  EXPECT_EQ(Run(), RunEnd::BlockOpenFailed);
  const auto lines = host_.Lines();
  EXPECT_EQ(lines[lines.size() - 2], "AssignFile() write 1: 00.00:00.00 (4.00MB/s)");
  EXPECT_EQ(lines.back(), "AssignFile(): IOError.");
}

TEST_F(EngineTest, TempFileThatIsTheTestFileIsRefused) {
  const std::string hard = dir_.File("hard.bin");
  std::filesystem::create_hard_link(Utf8Path(test_file_), Utf8Path(hard));
  const std::string spelled = dir_.Path() + "/./../" +
                              std::filesystem::path(dir_.Path()).filename().string() + "/test.bin";
  std::vector<std::string> temps = {test_file_, hard, spelled};
#ifndef _WIN32  // a symbolic link
  const std::string link = dir_.File("link.bin");
  std::filesystem::create_symlink(Utf8Path(test_file_), Utf8Path(link));
  temps.push_back(link);
#endif
  for (const std::string& temp : temps) {
    host_.events.clear();
    EXPECT_THAT(
        [&] { TestFile(host_, test_file_, temp); },
        ThrowsMessage<EFCreateError>("Cannot create file \"" + AbsolutePath(temp) +
                                     "\". It is the test file \"" + test_file_ +
                                     "\", which is only read"));
    EXPECT_EQ(ReadFile(test_file_), kTenBytes);
    EXPECT_EQ(host_.Lines().back(), "AssignFile() read average: 00.00:00.00 (10.00MB/s)");
  }
  std::filesystem::remove(Utf8Path(hard));
#ifndef _WIN32
  std::filesystem::remove(link);
#endif
}

TEST_F(EngineTest, StreamReadThatFailsShortOfTheEnd) {
  env_.FailNthOf(Call::Read, 1, kIoError);
  EXPECT_THAT([&] { Run(); }, ThrowsMessage<EReadError>("Stream read error"));
  EXPECT_EQ(host_.Lines().size(), 2u);
}

TEST_F(EngineTest, StreamCopyWriteThatFallsShortRemovesTheCopy) {
  // The stream copy makes the run's first write; a short write goes on, one that moves nothing
  // can't.
  env_.ShortenFrom(Call::Write, 1, 0);
  EXPECT_THAT([&] { Run(); }, ThrowsMessage<EWriteError>("Stream write error"));
  EXPECT_EQ(host_.Lines().back(), "AssignFile() read average: 00.00:00.00 (10.00MB/s)");
}

TEST_F(EngineTest, StreamCopyCreateFailure) {
  const std::string temp = dir_.File("no/such/folder/write_test.tmp");
  EXPECT_THAT([&] { TestFile(host_, test_file_, temp); },
              ThrowsMessage<EFCreateError>("Cannot create file \"" + temp +
                                           "\". " +
                                           TextOf(kPathNotFound, "No such file or directory")));
}

TEST_F(EngineTest, BlockFileFailuresRaiseTheirIoErrorAndRemoveTheTempFile) {
  struct Case {
    Call call;
    std::int64_t index;  // counted over the whole run
    int error_number;
    std::string message;
  } cases[] = {
      // Reads: 3 of the stream read, then the block read's. Writes: 3 of the stream copy, 3 of
      // the block copy, 1 of the stream write, then the block write's. Closes: one a stream, two
      // a copy pass.
      // the block read's first read
      {Call::Read, 4, kIoError, "I/O error " + std::to_string(kIoErrorCode)},
      {Call::Close, 2, kIoError, "I/O error 1"},       // the block read's close
      {Call::Write, 4, kDiskFull, "I/O error 112"},    // the block copy's first write
      {Call::Close, 5, kIoError, "I/O error 1"},       // the block copy's source
      {Call::Close, 6, kIoError, "I/O error 1"},       // the block copy's copy
      {Call::Write, 8, kDiskFull, "I/O error 112"},    // the block write's only write
  };
  for (const Case& c : cases) {
    host_.events.clear();
    CaseEnv env(c.call, c.index, c.error_number);
    EXPECT_THAT([&] { Run(); }, ThrowsMessage<EInOutError>(c.message));
    EXPECT_TRUE(env.OpenDescriptors().empty()) << c.message;
    EXPECT_FALSE(Exists(temp_file_)) << c.message;
    EXPECT_EQ(ReadFile(test_file_), kTenBytes);
  }
}

// The error keeps the system's text for the failed call as its cause; a failure with no system
// error behind it has none.
TEST_F(EngineTest, FailuresKeepTheSystemTextAsTheirCause) {
  struct Case {
    Call call;
    std::int64_t index;
    int error_number;
    std::string cause;
  };
  const std::string full = TextOf(kDiskFull, "No space left on device");
  const std::string io = TextOf(kIoError, "Input/output error");
  const Case cases[] = {
      {Call::Write, 4, kDiskFull, full},  // the block copy's first write
      {Call::Read, 4, kIoError, io},      // the block read's first read
      {Call::Close, 2, kIoError, io},     // the block read's close
      {Call::Read, 1, kIoError, io},      // the stream read's: "Stream read error"
      {Call::Write, 1, kDiskFull, full},  // the stream copy's: "Stream write error"
  };
  for (const Case& c : cases) {
    CaseEnv env(c.call, c.index, c.error_number);
    try {
      Run();
      ADD_FAILURE() << c.cause;
    } catch (const Exception& failure) {
      EXPECT_EQ(failure.Cause(), c.cause) << failure.what();
    }
  }
  env_.ShortenFrom(Call::Write, 8, 0);
  host_.passes = "1";
  EXPECT_THAT([&] { Run(); }, Throws<EInOutError>(Property(&Exception::Cause, "")));
}

TEST_F(EngineTest, BlockWriteThatMovesNothingIsADiskFull) {
  host_.passes = "1";
  // Writes before the block write: 3 of the stream copy, 3 of the block copy, 1 of the stream
  // write; from the 8th on nothing is written.
  env_.ShortenFrom(Call::Write, 8, 0);
  EXPECT_THAT([&] { Run(); }, ThrowsMessage<EInOutError>("Disk full"));
}

}  // namespace
}  // namespace korvex::test
