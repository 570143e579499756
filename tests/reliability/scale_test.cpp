// Runs at scale: a sparse test file of 5 GiB read by both methods, a raw write of 4096 MB, and
// 10,000 passes on a small file. Sizes past 32 bits must come through whole, in the size lines
// and as the rate basis. The clock of the in-process runs advances 1 microsecond a reading, so a
// rate is the basis in bytes, divided by 1 (5368709120 bytes show as "5.369E09MB/s").
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/BenchmarkRun.h"
#include "platform/os/FaultEnv.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/RunBinary.h"
#include "tests/support/TempDir.h"

namespace korvex::test {
namespace {

std::int64_t FreeBytes(const std::string& folder) {
  struct statvfs info;
  if (statvfs(folder.c_str(), &info) != 0) return 0;
  return static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_frsize);
}

class ScaleTest : public ::testing::Test {
 protected:
  ScaleTest() : scoped_env_(env_) { env_.StepClock(0, 1000); }
  ~ScaleTest() override {
    EXPECT_TRUE(env_.OpenDescriptors().empty());
    EXPECT_FALSE(Exists(temp_file_));
  }

  TempDir dir_;
  const std::string test_file_ = dir_.File("test.bin");
  const std::string temp_file_ = dir_.File("write_test.tmp");
  FaultEnv env_;
  ScopedEnv scoped_env_;
  RecordingHost host_;
};

TEST_F(ScaleTest, SparseFiveGiBTestFileReadByBothMethods) {
  const int fd = open(test_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  const bool sized = ftruncate(fd, std::int64_t{5} << 30) == 0;
  close(fd);
  if (!sized) GTEST_SKIP() << "this file system holds no sparse file of 5 GiB";
  host_.buffer_size = "16777216";
  host_.passes = "1";
  host_.write_test = false;  // a copy would write 5 GiB twice; the reads are what is at stake
  EXPECT_EQ(TestFile(host_, test_file_, temp_file_), RunEnd::Completed);
  EXPECT_EQ(host_.Lines(), (std::vector<std::string>{
                               "Test File size: 5.00 GB",
                               "Buffer size: 16.00 MB",
                               "TFileStream read 1: 00.00:00.00 (5.369E09MB/s)",
                               "TFileStream read average: 00.00:00.00 (5.369E09MB/s)",
                               "AssignFile() read 1: 00.00:00.00 (5.369E09MB/s)",
                               "AssignFile() read average: 00.00:00.00 (5.369E09MB/s)",
                           }));
  // Every byte was read: 320 reads of 16 MiB by each method, and the block file's last one.
  EXPECT_EQ(env_.CallsOf(Call::Read), 320 + 321);
}

TEST_F(ScaleTest, RawSizeOf4096MegabytesWrittenOnce) {
  constexpr std::int64_t kRaw = std::int64_t{4096} << 20;
  if (FreeBytes(dir_.Path()) < kRaw + (std::int64_t{1} << 30)) {
    GTEST_SKIP() << "less than 5 GiB free in " << dir_.Path() << " for a temp file of 4 GiB";
  }
  WriteFile(test_file_, std::string(1 << 20, 's'));
  host_.buffer_size = "16777216";
  host_.passes = "1";
  host_.raw_size = "4096";
  EXPECT_EQ(TestFile(host_, test_file_, temp_file_), RunEnd::Completed);
  const std::vector<std::string> lines = host_.Lines();
  ASSERT_EQ(lines.size(), 2u + 6 * 2 + 1);
  EXPECT_EQ(lines[10], "Write Test File size: 4.00 GB");
  EXPECT_EQ(lines[11], "TFileStream write 1: 00.00:00.00 (4.295E09MB/s)");
  EXPECT_EQ(lines[13], "AssignFile() write 1: 00.00:00.00 (4.295E09MB/s)");
  EXPECT_EQ(lines[14], "AssignFile() write average: 00.00:00.00 (4.295E09MB/s)");
}

// The console host's run of 10,000 passes of every phase: every line there, in order.
TEST(ScaleCliTest, TenThousandPasses) {
  TempDir dir;
  WriteFile(dir.File("test.bin"), std::string(4096, 'p'));
  const BinaryResult result =
      RunBinary(KORVEX_CLI, dir,
                {"--test-file", dir.File("test.bin"), "--temp-path", dir.Path() + "/",
                 "--buffer-size", "4096", "--passes", "10000", "--raw-size", "0", "--no-summary"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::vector<std::string> lines = SplitLines(result.out);
  ASSERT_EQ(lines.size(), 2u + 6 * 10001 + 1);
  const char* labels[] = {"TFileStream read ",       "AssignFile() read ",
                          "TFileStream read-write ", "AssignFile() read-write ",
                          "TFileStream write ",      "AssignFile() write "};
  std::size_t at = 2;
  for (int phase = 0; phase < 6; ++phase) {
    if (phase == 4) {
      EXPECT_EQ(lines[at++], "Write Test File size: 0 Bytes");
    }
    for (int pass = 1; pass <= 10000; ++pass, ++at) {
      const std::string head = labels[phase] + std::to_string(pass) + ": ";
      if (lines[at].compare(0, head.size(), head) != 0) {
        ADD_FAILURE() << "line " << at << ": " << lines[at];
        return;
      }
    }
    EXPECT_EQ(lines[at++].rfind(std::string(labels[phase]) + "average: ", 0), 0u);
  }
  EXPECT_FALSE(Exists(dir.File("write_test.tmp")));
}

}  // namespace
}  // namespace korvex::test
