/*
 * Checks FileSizeByName against real files in a temporary folder, then against a FaultEnv that
 * counts calls and can make one fail. The second fixture builds on the first, so its file lies in
 * the same kind of folder. A size of 0 is a real answer for an empty file, and -1 stands for every
 * case without one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "helpers/HelperVarnask.h"
#include "platform/os/FaultEnv.h"
#include "tests/support/TempDir.h"

namespace korvex {
namespace {

class FileSizeByNameTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
};

TEST_F(FileSizeByNameTest, FilesGiveTheirSizeAndEverythingElseMinusOne) {
  test::WriteFile(dir_.File("empty"), "");
  test::WriteFile(dir_.File("data.bin"), std::string(1234, 'x'));
  test::WriteFile(dir_.File(".hidden"), std::string(77, 'h'));
  test::WriteFile(dir_.File("read-only"), std::string(10, 'r'));
  std::filesystem::permissions(test::Utf8Path(dir_.File("read-only")),
                               std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  ASSERT_TRUE(std::filesystem::create_directory(test::Utf8Path(dir_.File("folder"))));

  const struct {
    std::string name;
    std::int64_t size;
  } cases[] = {
      {dir_.File("empty"), 0},
      {dir_.File("data.bin"), 1234},
      {dir_.File(".hidden"), 77},
      {dir_.File("read-only"), 10},
      {dir_.File("missing"), -1},
      {dir_.File("missing/data.bin"), -1},
      {"", -1},
      {dir_.File("folder"), -1},
      {dir_.Path(), -1},
  };
  for (const auto& c : cases) EXPECT_EQ(FileSizeByName(c.name), c.size) << "name " << c.name;
}

// The same name is asked for after each change, so an answer kept from an earlier call would fail
// here.
TEST_F(FileSizeByNameTest, GivesTheNewSizeRightAfterAWrite) {
  const std::string name = dir_.File("grows");
  test::WriteFile(name, "abc");
  EXPECT_EQ(FileSizeByName(name), 3);
  test::WriteFile(name, std::string(5000, 'z'));
  EXPECT_EQ(FileSizeByName(name), 5000);
  ASSERT_TRUE(std::filesystem::remove(test::Utf8Path(name)));
  EXPECT_EQ(FileSizeByName(name), -1);
}

TEST_F(FileSizeByNameTest, SizesOfFourGibibytesAndMoreComeOutWhole) {
  const std::string name = dir_.File("sparse");
  test::WriteFile(name, "");
  std::error_code error;
  // 5368709120 is 5 * 2^30; cut to 32 bits it would come out as 1073741824. Growing the file by
  // resizing spares writing 5 GiB of data.
  std::filesystem::resize_file(test::Utf8Path(name), 5368709120, error);
  if (error == std::errc::file_too_large) {
    GTEST_SKIP() << "the temporary folder's file system holds no 5 GiB file";
  }
  ASSERT_FALSE(error) << error.message();
  EXPECT_EQ(FileSizeByName(name), 5368709120);
}

// A file of five bytes, its size asked through a fault Env that counts the calls.
class FileSizeByNameCallsTest : public FileSizeByNameTest {
 protected:
  // The members are built before this body runs, so env_ is already in place when the file is
  // written; the counts expected below leave that write out.
  FileSizeByNameCallsTest() { test::WriteFile(name_, "12345"); }

  const std::string name_ = dir_.File("data.bin");
  // Declared before scoped_env_, which refers to it, and so destroyed after it.
  FaultEnv env_;
  ScopedEnv scoped_env_{env_};
};

TEST_F(FileSizeByNameCallsTest, AsksTheFileSystemWithoutOpeningTheFile) {
  EXPECT_EQ(FileSizeByName(name_), 5);
  EXPECT_EQ(env_.CallsOf(Call::Lookup), 1);
  EXPECT_EQ(env_.Calls(), 1);
}

// A NUL would end the name the system sees: such a name denotes no file and isn't asked about.
TEST_F(FileSizeByNameCallsTest, ANameWithANulGivesMinusOneWithoutACall) {
  // Cut at the NUL, the name would be that of the existing file and give 5.
  EXPECT_EQ(FileSizeByName(name_ + std::string(1, '\0') + "x"), -1);
  EXPECT_EQ(env_.Calls(), 0);
}

TEST_F(FileSizeByNameCallsTest, AFailedQueryGivesMinusOne) {
  // Only the first lookup fails, so the second call must find the size again.
  env_.FailNthOf(Call::Lookup, 1, EACCES);
  EXPECT_EQ(FileSizeByName(name_), -1);
  EXPECT_EQ(FileSizeByName(name_), 5);
}

}  // namespace
}  // namespace korvex
