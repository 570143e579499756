// Faults that real file systems give: a full drive and a read-only mount (small tmpfs mounts, so
// these need root and skip otherwise), a test file that another process holds locked, a process
// out of descriptors, and a temp file name that is the test file. Through the engine where the
// fault must come at a message pump, through the real korvex-cli binary everywhere else.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/BenchmarkRun.h"
#include "engine/DataNotes.h"
#include "platform/errors/Exceptions.h"
#include "platform/os/FaultEnv.h"
#include "tests/support/Failures.h"
#include "tests/support/HoldingChild.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/RunBinary.h"
#include "tests/support/TempDir.h"
#include "tests/support/Tmpfs.h"

namespace korvex::test {
namespace {

using ::testing::Contains;
using ::testing::ThrowsMessage;

// Writes a file into the folder until the file system is full.
void FillUp(const std::string& folder) {
  const int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  const std::string chunk(65536, 'f');
  while (write(fd, chunk.data(), chunk.size()) == static_cast<ssize_t>(chunk.size())) {
  }
  close(fd);
}

class RealFaultTest : public ::testing::Test {
 protected:
  RealFaultTest() { WriteFile(test_file_, std::string(65536, 't')); }

  TempDir dir_;
  const std::string test_file_ = dir_.File("test.bin");
  const std::string mount_ = dir_.File("mnt");
};

#define SKIP_UNLESS_MOUNTED(fs) \
  if (!(fs).Mounted()) GTEST_SKIP() << (fs).Reason()

// The drive fills, or turns read-only, while the run pumps messages right before a phase: the
// phase's first create or write fails as that method reports it, and the temp file is gone.
TEST_F(RealFaultTest, FullOrReadOnlyDriveBeforeEachWritingPhase) {
  enum class Fault { Full, ReadOnly };
  struct Case {
    const char* after;  // the average line at whose pump the fault comes
    Fault fault;
    const char* message;  // empty: the run ends with the block-file open line
  } cases[] = {
      {"AssignFile() read average: ", Fault::Full, "Stream write error"},
      {"TFileStream read-write average: ", Fault::Full, "I/O error 112"},
      {"AssignFile() read-write average: ", Fault::Full, "Stream write error"},
      {"TFileStream write average: ", Fault::Full, "I/O error 112"},
      {"AssignFile() read average: ", Fault::ReadOnly,
       "Cannot create file \"%\". Read-only file system"},
      {"TFileStream read-write average: ", Fault::ReadOnly, ""},
      {"AssignFile() read-write average: ", Fault::ReadOnly,
       "Cannot create file \"%\". Read-only file system"},
      {"TFileStream write average: ", Fault::ReadOnly, ""},
  };
  int mounts = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fault == Fault::Full ? "full" : "read-only") + " after " + c.after);
    const std::string mount = mount_ + std::to_string(++mounts);
    Tmpfs fs(mount, "1m");
    SKIP_UNLESS_MOUNTED(fs);
    const std::string temp_file = mount + "/write_test.tmp";
    RecordingHost host;
    host.buffer_size = "4096";
    host.raw_size = "0";
    host.at_pump = [&](int) {
      const std::vector<std::string> lines = host.Lines();
      if (lines.back().rfind(c.after, 0) != 0) return;
      if (c.fault == Fault::Full) {
        FillUp(mount);
      } else {
        ASSERT_TRUE(fs.MakeReadOnly());
      }
    };
    std::string expected = c.message;
    if (const auto hole = expected.find('%'); hole != std::string::npos) {
      expected.replace(hole, 1, temp_file);
    }
    FaultEnv env;  // the real calls, counted, so no descriptor can hide
    {
      ScopedEnv scoped(env);
      if (expected.empty()) {
        EXPECT_EQ(TestFile(host, test_file_, temp_file), RunEnd::BlockOpenFailed);
      } else {
        EXPECT_THAT([&] { TestFile(host, test_file_, temp_file); },
                    ThrowsMessage<Exception>(expected));
      }
    }
    if (expected.empty()) {
      EXPECT_EQ(host.Lines().back(), "AssignFile(): IOError.");
    }
    EXPECT_TRUE(env.OpenDescriptors().empty());
    EXPECT_FALSE(Exists(temp_file));
    EXPECT_EQ(ReadFile(test_file_), std::string(65536, 't'));
  }
}

TEST_F(RealFaultTest, FullDriveThroughTheConsoleHost) {
  struct Case {
    const char* size;
    const char* raw_size;
    std::size_t lines;  // on standard output before the error
  } cases[] = {
      {"32k", "1", 8},             // the stream copy of 64 KiB does not fit
      {"1m", "2147483647", 2 + 4 * 3 + 1},  // the stream write of 2 PiB does not
  };
  int mounts = 0;
  for (const Case& c : cases) {
    const std::string mount = mount_ + std::to_string(++mounts);
    Tmpfs fs(mount, c.size);
    SKIP_UNLESS_MOUNTED(fs);
    const BinaryResult result =
        RunBinary(KORVEX_CLI, dir_,
                  {"--test-file", test_file_, "--temp-path", mount + "/", "--buffer-size", "4096",
                   "--passes", "2", "--raw-size", c.raw_size});
    EXPECT_EQ(result.exit_code, 1);
    // The message as the window shows it, then the system's text for the failed write.
    EXPECT_EQ(result.err, "Stream write error.\nCause: No space left on device\n");
    EXPECT_THAT(result.notes, Contains(TempFileInMemoryNote(mount, "tmpfs")));
    EXPECT_EQ(SplitLines(result.out).size(), c.lines) << result.out;
    EXPECT_FALSE(Exists(mount + "/write_test.tmp"));
  }
}

TEST_F(RealFaultTest, ReadOnlyMounts) {
  Tmpfs fs(mount_, "1m");
  SKIP_UNLESS_MOUNTED(fs);
  // A read-only temp folder: the stream copy can't create the temp file.
  ASSERT_TRUE(fs.MakeReadOnly());
  BinaryResult result = RunBinary(KORVEX_CLI, dir_,
                                  {"--test-file", test_file_, "--temp-path", mount_ + "/",
                                   "--passes", "1", "--raw-size", "0"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err,
            "Cannot create file \"" + mount_ + "/write_test.tmp\". Read-only file system.\n");
  EXPECT_EQ(SplitLines(result.out).size(), 6u);

  // A test file on a read-only file system: nothing of a run needs to write it.
  const std::string other = dir_.File("ro");
  Tmpfs test_fs(other, "1m");
  SKIP_UNLESS_MOUNTED(test_fs);
  WriteFile(other + "/test.bin", "read only");
  ASSERT_TRUE(test_fs.MakeReadOnly());
  result = RunBinary(KORVEX_CLI, dir_,
                     {"--test-file", other + "/test.bin", "--temp-path", dir_.Path() + "/",
                      "--passes", "1", "--raw-size", "0", "--no-summary"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(SplitLines(result.out).size(), 2u + 6 * 2 + 1);
}

// Another process holds the test file locked, as a second opener of either method does: the
// stream read's open fails in phase 1, whatever kind of lock it is.
TEST_F(RealFaultTest, TestFileLockedByAnotherProcess) {
  for (const int lock : {LOCK_SH, LOCK_EX}) {
    HoldingChild locker([this, lock] {
      const int fd = open(test_file_.c_str(), O_RDONLY);
      return fd >= 0 && flock(fd, lock) == 0;
    });
    ASSERT_TRUE(locker.Holding());
    // A temp path of its own: a run holds its temp file's name from its start.
    const BinaryResult held = RunBinary(KORVEX_CLI, dir_,
                                        {"--test-file", test_file_, "--temp-path", dir_.File("")});
    EXPECT_TRUE(locker.Release());
    EXPECT_EQ(held.exit_code, 1);
    EXPECT_EQ(held.err, "Cannot open file \"" + test_file_ + "\". " +
                            test::kSharingViolationText + ".\n");
    EXPECT_EQ(held.out, "Test File size: 64.00 KB\nBuffer size: 1.00 KB\n");
  }
  const BinaryResult released = RunBinary(
      KORVEX_CLI, dir_, {"--test-file", test_file_, "--passes", "1", "--no-write-test"});
  EXPECT_EQ(released.exit_code, 0) << released.err;
}

// A process that may hold only one file open at a time beside its standard streams, the pipe
// that signals are told through and the socket that reserves the temp file's name: the reads
// work, the stream copy can't open its second file.
TEST_F(RealFaultTest, OutOfDescriptors) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizers' own checks need descriptors of their own";
#endif
  const BinaryResult result = RunBinary(
      KORVEX_CLI, dir_,
      {"--test-file", test_file_, "--temp-path", dir_.Path() + "/", "--passes", "1"}, {}, [] {
        closefrom(3);  // what this process inherited would count against the limit
        const rlimit limit{7, 7};
        setrlimit(RLIMIT_NOFILE, &limit);
      });
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err,
            "Cannot create file \"" + dir_.Path() + "/write_test.tmp\". Too many open files.\n");
  EXPECT_EQ(SplitLines(result.out).size(), 6u);
  EXPECT_FALSE(Exists(dir_.File("write_test.tmp")));
}

// The temp path and file name put together name the test file: refused before the copies, the
// test file whole and unchanged.
TEST_F(RealFaultTest, TempFileThatIsTheTestFile) {
  const std::string test_file = dir_.File("write_test.tmp");
  WriteFile(test_file, "keep me");
  struct stat before;
  ASSERT_EQ(stat(test_file.c_str(), &before), 0);
  const BinaryResult result = RunBinary(
      KORVEX_CLI, dir_, {"--test-file", test_file, "--temp-path", dir_.Path() + "/"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "Cannot create file \"" + test_file + "\". It is the test file \"" +
                            test_file + "\", which is only read.\n");
  EXPECT_EQ(SplitLines(result.out).size(), 2u + 2 * 11);
  struct stat after;
  ASSERT_EQ(stat(test_file.c_str(), &after), 0);
  EXPECT_EQ(ReadFile(test_file), "keep me");
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

}  // namespace
}  // namespace korvex::test
