/*
 * Checks that a descriptor owned by ScopedFd is closed exactly once through the current Env,
 * whether it is moved, closed by hand or released. The fixture opens a real file through a
 * FaultEnv, whose call counts and set of open descriptors show what the owner did.
 */
#include "platform/os/ScopedFd.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <utility>

#include "platform/os/FaultEnv.h"
#include "platform/os/SystemCodes.h"
#include "tests/support/TempDir.h"

namespace korvex {
namespace {

using test::TempDir;
using test::WriteFile;

class ScopedFdTest : public ::testing::Test {
 protected:
  ScopedFdTest() { WriteFile(dir_.File("f"), "abc"); }
  int OpenF() { return env_.Open(dir_.File("f").c_str(), {FileAccess::Read, FileSharing::Any}); }

  TempDir dir_;
  FaultEnv env_;
  // Declared after env_, which it refers to: members are built in order and destroyed in reverse,
  // so the scope ends before the Env does.
  ScopedEnv scope_{env_};
};

TEST_F(ScopedFdTest, ClosesOnceThroughTheEnvWhicheverOwnerHasItLast) {
  {
    ScopedFd first(OpenF());
    ASSERT_TRUE(first);
    ScopedFd second(std::move(first));
    EXPECT_FALSE(first);
    ScopedFd third(OpenF());
    third = std::move(second);  // closes the one third held
    EXPECT_EQ(env_.CallsOf(Call::Close), 1);
    EXPECT_EQ(env_.OpenDescriptors().size(), 1u);
  }
  // The second close is that of the first descriptor, now held by third; first and second were
  // emptied by the moves and add none.
  EXPECT_EQ(env_.CallsOf(Call::Close), 2);
  EXPECT_TRUE(env_.OpenDescriptors().empty());
}

TEST_F(ScopedFdTest, CloseReportsAFailureAndReleasesTheDescriptorAnyway) {
  env_.FailNthOf(Call::Close, 1, EIO);
  {
    ScopedFd fd(OpenF());
    EXPECT_FALSE(fd.Close());
    EXPECT_EQ(LastSystemError(), EIO);
    EXPECT_FALSE(fd);
    EXPECT_TRUE(fd.Close());  // nothing left to close
    EXPECT_TRUE(ScopedFd().Close());
  }
  // Only the failed close reached the Env: neither the second Close nor the destructor tried
  // again.
  EXPECT_EQ(env_.CallsOf(Call::Close), 1);
  EXPECT_TRUE(env_.OpenDescriptors().empty());
}

TEST_F(ScopedFdTest, ReleaseHandsTheDescriptorOver) {
  ScopedFd fd(OpenF());
  const int raw = fd.get();
  EXPECT_EQ(fd.Release(), raw);
  EXPECT_EQ(fd.get(), -1);
  EXPECT_EQ(env_.OpenDescriptors(), std::set<int>{raw});
  // After Release the destructor no longer closes the descriptor, so the test does it.
  env_.Close(raw);
}

}  // namespace
}  // namespace korvex
