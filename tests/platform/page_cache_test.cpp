// What the page cache holds of a file, as mincore tells it: none for what has no pages to hold,
// and a FIFO doesn't hold the caller up.
#include "platform/files/PageCache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/os/FaultEnv.h"
#include "platform/os/FileName.h"
#include "platform/os/Storage.h"
#include "tests/support/OnADrive.h"
#include "tests/support/TempDir.h"

namespace korvex {
namespace {

using test::TempDir;
using test::WriteFile;

TEST(PageCacheTest, CachedFractionOfWhatHasNoPagesIsNone) {
  TempDir dir;
  WriteFile(dir.File("empty"), "");
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  for (const char* name : {"empty", "fifo", "missing"}) {
    EXPECT_EQ(CachedFraction(dir.File(name)), std::nullopt) << name;
  }
  EXPECT_EQ(CachedFraction(dir.Path()), std::nullopt);
}

TEST(PageCacheTest, AFileJustWrittenIsCachedAndADropEmptiesThatOnADrive) {
  TempDir dir;
  const std::string name = dir.File("t.bin");
  WriteFile(name, std::string(1 << 20, 't'));
  EXPECT_EQ(CachedFraction(name), 1.0);
  {
    FaultEnv env;  // the Env's own call, which can fail like any other
    env.FailNthOf(Call::Residency, 1, EIO);
    const ScopedEnv scoped(env);
    EXPECT_EQ(CachedFraction(name), std::nullopt);
    EXPECT_EQ(CachedFraction(name), 1.0);
  }
  SKIP_UNLESS_ON_A_DRIVE(dir.Path());
  DropFromPageCache(name);
  EXPECT_LT(CachedFraction(name).value(), 0.5);
}

TEST(StorageTest, FolderOfANameAndTheFactsOfAFolder) {
  EXPECT_EQ(FolderOf("/work/x/write_test.tmp"), "/work/x");
  EXPECT_EQ(FolderOf("/work/xwrite_test.tmp"), "/work");
  EXPECT_EQ(FolderOf("/write_test.tmp"), "/");
  EXPECT_EQ(FolderOf("write_test.tmp"), ".");
  TempDir dir;
  const auto facts = DescribeFileSystem(dir.Path());
  ASSERT_TRUE(facts);
  EXPECT_FALSE(facts->type.empty());
  EXPECT_EQ(dir.Path().rfind(facts->mount_point, 0), 0u);
  EXPECT_GT(facts->free_bytes, 0);
  EXPECT_EQ(DescribeFileSystem(dir.File("missing")), std::nullopt);
}

}  // namespace
}  // namespace korvex
