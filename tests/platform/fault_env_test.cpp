/*
 * Checks the FaultEnv that other tests use to make system calls fail: it counts and logs calls,
 * fails or shortens the chosen ones and passes the rest to the system. Faults are set by kind or
 * overall number, counted from 1, before the call they are meant for. Tests then compare results,
 * the last system error and the bytes on disk. The clock can be frozen or stepped, and a ScopedEnv
 * makes an Env the current one until its scope ends.
 */
#include "platform/os/FaultEnv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/os/SystemCodes.h"
#include "tests/support/Failures.h"
#include "tests/support/TempDir.h"

namespace korvex {
namespace {

using test::kIoError;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

const OpenRequest kRead{FileAccess::Read, FileSharing::Any};
const OpenRequest kReadWrite{FileAccess::ReadWrite, FileSharing::Any};
// Only this request can make a file; opening a missing one with kRead fails.
const OpenRequest kCreate{FileAccess::ReadWrite, FileSharing::Any, FileCreation::ExistingOrNew};

TEST(FaultEnvTest, CountsAndLogsEveryCallButTheClock) {
  TempDir dir;
  WriteFile(dir.File("f"), "abc");
  FaultEnv env;
  const int fd = env.Open(dir.File("f").c_str(), kRead);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(env.OpenDescriptors(), std::set<int>{fd});
  char buffer[8];
  EXPECT_EQ(env.Read(fd, buffer, sizeof buffer), 3);
  EXPECT_EQ(env.Seek(fd, 0, SEEK_SET), 0);
  // Counted under its own kind, but left out of the log and the total, which stays at 4.
  env.NowNanos();
  EXPECT_EQ(env.Close(fd), 0);
  EXPECT_TRUE(env.OpenDescriptors().empty());
  EXPECT_EQ(env.Log(), (std::vector<Call>{Call::Open, Call::Read, Call::Seek, Call::Close}));
  EXPECT_EQ(env.Calls(), 4);
  EXPECT_EQ(env.CallsOf(Call::Read), 1);
  EXPECT_EQ(env.CallsOf(Call::Clock), 1);
  EXPECT_EQ(env.CallsOf(Call::Write), 0);
}

TEST(FaultEnvTest, AChosenCallFailsWithoutBeingMade) {
  TempDir dir;
  WriteFile(dir.File("f"), "abcdef");
  FaultEnv env;
  env.FailNthOf(Call::Read, 2, kIoError);  // the second read
  // Failed calls count too: open 1, reads 2 to 4 with the failed one as 3, then the write as 5.
  env.FailNth(5, kDiskFull);             // the fifth call of any kind: a write
  const int fd = env.Open(dir.File("f").c_str(), kReadWrite);
  ASSERT_GE(fd, 0);
  char buffer[2];
  EXPECT_EQ(env.Read(fd, buffer, 2), 2);
  // Cleared so that the code found next can come only from the injected failure.
  SetLastSystemError(0);
  EXPECT_EQ(env.Read(fd, buffer, 2), -1);
  EXPECT_EQ(LastSystemError(), kIoError);
  EXPECT_EQ(env.Read(fd, buffer, 2), 2);  // the failed read moved nothing
  EXPECT_EQ(std::string(buffer, 2), "cd");
  EXPECT_EQ(env.Write(fd, "XY", 2), -1);
  EXPECT_EQ(LastSystemError(), kDiskFull);
  // The position is 4 after two good reads, so "XY" replaces "ef".
  EXPECT_EQ(env.Write(fd, "XY", 2), 2);
  EXPECT_EQ(env.Close(fd), 0);
  EXPECT_EQ(ReadFile(dir.File("f")), "abcdXY");
  EXPECT_EQ(env.Open(dir.File("missing").c_str(), kRead), -1);  // real failures pass on
  EXPECT_EQ(LastSystemError(), kNotFound);
}

TEST(FaultEnvTest, AFailedCloseStillReleasesTheDescriptor) {
  TempDir dir;
  WriteFile(dir.File("f"), "");
  FaultEnv env;
  env.FailNthOf(Call::Close, 1, kIoError);
  const int fd = env.Open(dir.File("f").c_str(), kRead);
  ASSERT_GE(fd, 0);
  // Unlike other injected failures, the close is really made, or the descriptor would leak.
  EXPECT_EQ(env.Close(fd), -1);
  EXPECT_EQ(LastSystemError(), kIoError);
  EXPECT_TRUE(env.OpenDescriptors().empty());
  FileInfo info;
  // Asks the system directly, as the FaultEnv's own record would not prove that the descriptor is
  // gone.
  EXPECT_EQ(Env::System().Describe(fd, info), -1);
  EXPECT_EQ(LastSystemError(), test::kBadHandle);
}

TEST(FaultEnvTest, ShortensReadsAndWritesFromTheChosenCallOn) {
  TempDir dir;
  FaultEnv env;
  // From the second write on, at most 3 bytes go through per call; the first still writes all 10.
  env.ShortenFrom(Call::Write, 2, 3);
  env.ShortenFrom(Call::Read, 1, 4);
  const int fd = env.Open(dir.File("f").c_str(), kCreate);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(env.Write(fd, "0123456789", 10), 10);
  EXPECT_EQ(env.Write(fd, "abcdef", 6), 3);
  EXPECT_EQ(env.Write(fd, "ABCDEF", 6), 3);
  // 2 bytes are under the limit of 3, so nothing is cut.
  EXPECT_EQ(env.Write(fd, "xy", 2), 2);
  env.Seek(fd, 0, SEEK_SET);
  char buffer[32];
  EXPECT_EQ(env.Read(fd, buffer, sizeof buffer), 4);
  env.Close(fd);
  EXPECT_EQ(ReadFile(dir.File("f")), "0123456789abcABCxy");
}

TEST(FaultEnvTest, FrozenAndSteppingClock) {
  FaultEnv env;
  const std::int64_t real = env.NowNanos();
  // Two readings may be equal, so only going backwards is an error.
  EXPECT_GE(env.NowNanos(), real);
  env.FreezeClock(42);
  EXPECT_EQ(env.NowNanos(), 42);
  EXPECT_EQ(env.NowNanos(), 42);
  // The first reading gives the start itself; each one after it adds 250.
  env.StepClock(1000, 250);
  EXPECT_EQ(env.NowNanos(), 1000);
  EXPECT_EQ(env.NowNanos(), 1250);
  EXPECT_EQ(env.NowNanos(), 1500);
  EXPECT_EQ(env.Calls(), 0);
  EXPECT_TRUE(env.Log().empty());
}

TEST(FaultEnvTest, ScopedEnvPutsItInPlaceAndBack) {
  Env& before = Env::Current();
  EXPECT_EQ(&before, &Env::System());
  FaultEnv env;
  {
    ScopedEnv scoped(env);
    // Compares addresses, since it must be this very object and not an equal one.
    EXPECT_EQ(&Env::Current(), &env);
  }
  EXPECT_EQ(&Env::Current(), &before);
}

}  // namespace
}  // namespace korvex
