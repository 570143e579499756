// Whole runs that succeed: the exact lines, their order, the pumps, and what the copy and write
// passes leave in the temp file.
#include <algorithm>
#include <set>

#include "platform/files/BlockFile.h"

#include "tests/engine/EngineFixture.h"

namespace korvex::test {
namespace {

constexpr const char* P = RecordingHost::kPump;
constexpr const char* kZero = "00.00:00.00";

std::string Line(const std::string& label, const std::string& rate) {
  return label + kZero + " (" + rate + "MB/s)";
}

TEST_F(EngineTest, FullRunGivesEveryLineAndPumpInOrder) {
  host_.passes = "2";
  ASSERT_EQ(Run(), RunEnd::Completed);
  const std::vector<std::string> expected = {
      "Test File size: 10 Bytes",
      "Buffer size: 4 Bytes",
      Line("TFileStream read 1: ", "10.00"), P,
      Line("TFileStream read 2: ", "10.00"), P,
      Line("TFileStream read average: ", "10.00"), P,
      Line("AssignFile() read 1: ", "10.00"),
      Line("AssignFile() read 2: ", "10.00"),
      Line("AssignFile() read average: ", "10.00"), P,
      // The stream copy writes whole buffers: 12 bytes; the block copy exactly the 10 read.
      Line("TFileStream read-write 1: ", "12.00"), P,
      Line("TFileStream read-write 2: ", "12.00"), P,
      Line("TFileStream read-write average: ", "12.00"), P,
      Line("AssignFile() read-write 1: ", "10.00"),
      Line("AssignFile() read-write 2: ", "10.00"),
      Line("AssignFile() read-write average: ", "10.00"), P,
      "Write Test File size: 0 Bytes",
      // A raw size of 0 still writes one buffer per pass.
      Line("TFileStream write 1: ", "4.00"), P,
      Line("TFileStream write 2: ", "4.00"), P,
      Line("TFileStream write average: ", "4.00"), P,
      Line("AssignFile() write 1: ", "4.00"),
      Line("AssignFile() write 2: ", "4.00"),
      Line("AssignFile() write average: ", "4.00"), P,
  };
  EXPECT_EQ(host_.events, expected);
  EXPECT_EQ(ReadFile(test_file_), kTenBytes);
  EXPECT_EQ(FileMode, 0);
}

TEST_F(EngineTest, WriteTestOffEndsAfterTheBlockFileReadAverage) {
  host_.write_test = false;
  host_.raw_size = "not read when the write test is off";
  ASSERT_EQ(Run(), RunEnd::Completed);
  EXPECT_EQ(host_.Lines().back(), Line("AssignFile() read average: ", "10.00"));
  EXPECT_EQ(env_.CallsOf(Call::Remove), 0);
}

TEST_F(EngineTest, SwitchTurnedOffAtAPumpOfTheFirstPhaseSkipsTheWritePhases) {
  host_.at_pump = [this](int pump) {
    if (pump == 1) host_.write_test = false;
  };
  ASSERT_EQ(Run(), RunEnd::Completed);
  EXPECT_EQ(host_.Lines().size(), 6u);
  EXPECT_EQ(host_.Lines().back(), Line("AssignFile() read average: ", "10.00"));
}

TEST_F(EngineTest, AverageIsThePlainMeanOfThePassRates) {
  // Pass times of 1, then 3 microseconds: 10 and 3.33 MB/s, whose mean is 6.67 (the bytes over
  // the total time would give 5).
  host_.passes = "2";
  host_.write_test = false;
  env_.StepClock(0, 1000);
  host_.at_pump = [this](int pump) {
    if (pump == 1) env_.StepClock(0, 3000);
  };
  ASSERT_EQ(Run(), RunEnd::Completed);
  EXPECT_EQ(host_.Lines()[4], Line("TFileStream read average: ", "6.67"));
}

TEST_F(EngineTest, PassTimesRoundToWholeMillisecondsHalfToEven) {
  // 4294967294.5 ms rounds to the even 4294967294, whose text is 1193.02:47.29; rounding the
  // half up would give 4294967295, which the duration text shows as 0.
  host_.write_test = false;
  env_.StepClock(0, 4294967294500000);
  ASSERT_EQ(Run(), RunEnd::Completed);
  EXPECT_EQ(host_.Lines()[2].rfind("TFileStream read 1: 1193.02:47.29 (", 0), 0u) << host_.Lines()[2];
}

TEST_F(EngineTest, EmptyTestFile) {
  WriteFile(test_file_, "");
  ASSERT_EQ(Run(), RunEnd::Completed);
  const auto lines = host_.Lines();
  EXPECT_EQ(lines[0], "Test File size: 0 Bytes");
  EXPECT_EQ(lines[2], Line("TFileStream read 1: ", "0.00"));
  EXPECT_EQ(lines[4], Line("AssignFile() read 1: ", "0.00"));
  // The stream copy makes one round and writes one whole buffer; the block copy nothing.
  EXPECT_EQ(lines[6], Line("TFileStream read-write 1: ", "4.00"));
  EXPECT_EQ(lines[8], Line("AssignFile() read-write 1: ", "0.00"));
}

TEST_F(EngineTest, BufferSizeTexts) {
  struct Case {
    const char* text;
    const char* line;
  } cases[] = {
      {"abc", "Buffer size: 1.00 KB"},   {"$400", "Buffer size: 1.00 KB"},
      {"x400", "Buffer size: 1.00 KB"},  {"0x400", "Buffer size: 1.00 KB"},
      {" 1024", "Buffer size: 1.00 KB"}, {"1024 ", "Buffer size: 1.00 KB"},
      {"3", "Buffer size: 3 Bytes"},     {"2147483648", "Buffer size: 1.00 KB"},
  };
  for (const Case& c : cases) {
    host_.events.clear();
    host_.buffer_size = c.text;
    host_.write_test = false;
    ASSERT_EQ(Run(), RunEnd::Completed) << c.text;
    EXPECT_EQ(host_.Lines()[1], c.line) << c.text;
  }
}

TEST_F(EngineTest, RawSizeIsMegabytesRoundedUpToWholeBuffers) {
  // 1 MB with a buffer of 3 bytes: 349526 buffers, 1048578 bytes, shown in MB.
  host_.raw_size = "1";
  host_.buffer_size = "3";
  ASSERT_EQ(Run(), RunEnd::Completed);
  const auto lines = host_.Lines();
  EXPECT_EQ(lines[10], "Write Test File size: 1024.00 KB");
  EXPECT_EQ(lines[11], Line("TFileStream write 1: ", "1.049E06"));
  EXPECT_EQ(lines[13], Line("AssignFile() write 1: ", "1.049E06"));
}

// The copies are seen by failing the removal after a pass, so the file stays for a look at the
// pump that follows; the next pass's create removes it (the second removal) and makes it anew.
TEST_F(EngineTest, CopiesHoldTheSourceRoundedUpToWholeBuffers) {
  host_.passes = "1";
  std::vector<std::string> copies;
  host_.at_pump = [this, &copies](int pump) {
    if (pump == 4 || pump == 6) copies.push_back(ReadFile(temp_file_));
  };
  env_.FailNthOf(Call::Remove, 1, EACCES);  // after the stream copy
  env_.FailNthOf(Call::Remove, 3, EACCES);  // after the block copy
  ASSERT_EQ(Run(), RunEnd::Completed);
  ASSERT_EQ(copies.size(), 2u);
  // Three rounds of 4: the last read got "89" and left "67" of the round before it.
  EXPECT_EQ(copies[0], "012345678967");
  EXPECT_EQ(copies[1], kTenBytes);
  env_.Remove(temp_file_.c_str());
}

TEST_F(EngineTest, RawWriteBufferHoldsRandomBytesBelow255AndDiffersFromRunToRun) {
  host_.raw_size = "1";
  host_.buffer_size = "1048576";
  std::vector<std::string> written;
  host_.at_pump = [this, &written](int pump) {
    if (pump == 7 || pump == 16) written.push_back(ReadFile(temp_file_));
  };
  env_.FailNthOf(Call::Remove, 3, EACCES);  // after the first stream write pass
  // The block write's create removes the file left over (the 4th), and removes its own after it.
  env_.FailNthOf(Call::Remove, 8, EACCES);  // the same in the second run
  ASSERT_EQ(Run(), RunEnd::Completed);
  host_.events.clear();
  env_.StepClock(123456789, 1000);  // a different counter value to seed from
  ASSERT_EQ(Run(), RunEnd::Completed);
  ASSERT_EQ(written.size(), 2u);
  for (const std::string& bytes : written) {
    ASSERT_EQ(bytes.size(), 1048576u);
    std::set<unsigned char> values(bytes.begin(), bytes.end());
    EXPECT_EQ(values.size(), 255u);
    EXPECT_EQ(values.count(255), 0u);
  }
  EXPECT_NE(written[0], written[1]);
  env_.Remove(temp_file_.c_str());
}

TEST_F(EngineTest, TestPressedAtAPumpRunsACompleteNestedRunFirst) {
  host_.write_test = false;
  bool nested = false;
  host_.at_pump = [this, &nested](int pump) {
    if (pump != 1 || nested) return;
    nested = true;
    host_.passes = "1";
    ASSERT_EQ(TestFile(host_, test_file_, temp_file_), RunEnd::Completed);
  };
  ASSERT_EQ(Run(), RunEnd::Completed);
  const auto lines = host_.Lines();
  ASSERT_EQ(lines.size(), 12u);
  // The outer run's first pass line, then the whole nested run, then the rest of the outer one.
  EXPECT_EQ(lines[2], Line("TFileStream read 1: ", "10.00"));
  EXPECT_EQ(lines[3], "Test File size: 10 Bytes");
  EXPECT_EQ(lines[8], Line("AssignFile() read average: ", "10.00"));
  EXPECT_EQ(lines[9], Line("TFileStream read average: ", "10.00"));
}

}  // namespace
}  // namespace korvex::test
