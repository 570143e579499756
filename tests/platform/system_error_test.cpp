/*
 * Checks the texts given for system error codes and how relative names are made absolute. The
 * message test compares a few known errno texts, then sweeps a range of codes for trailing
 * characters. The path tests enter a folder first, because the results depend on the process's
 * current folder.
 */
#include "platform/os/SystemError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <string>
#include <vector>

#include "tests/support/InFolder.h"
#include "tests/support/TempDir.h"

namespace korvex {
namespace {

#ifndef _WIN32  // errno's texts; the Windows tests have the Windows codes'
TEST(SystemMessageTest, TheSystemsTextWithNothingTrailing) {
  const std::vector<std::pair<int, std::string>> cases = {
      {ENOENT, "No such file or directory"},
      {EACCES, "Permission denied"},
      {EISDIR, "Is a directory"},
      {ENOSPC, "No space left on device"},
      {EROFS, "Read-only file system"},
      {123456, ""},  // no text for the code
  };
  for (const auto& [error_number, text] : cases) {
    EXPECT_EQ(SystemMessage(error_number), text) << error_number;
  }
  for (int error_number = 0; error_number < 200; ++error_number) {
    const std::string text = SystemMessage(error_number);
    // A code without a text is skipped, as back() on an empty string is undefined.
    if (text.empty()) continue;
    // Where char is signed, a byte above 0x7f would be negative and fail the comparison with a
    // space.
    const unsigned char last = static_cast<unsigned char>(text.back());
    EXPECT_TRUE(last > ' ' && last != '.' && last != 0x7f) << error_number << ": " << text;
  }
}
#endif

TEST(AbsolutePathTest, ResolvedAgainstTheCurrentFolderWithoutLookingAtTheDisk) {
  test::TempDir dir;
  test::InFolder in(dir.Path());
  ASSERT_TRUE(in.Entered());
  const std::vector<std::pair<std::string, std::string>> cases = {
#ifdef _WIN32
      // Windows resolves "." and ".." parts and turns "/" into "\\".
      {"a", dir.File("a")},
      {"no/such/x/../y", dir.File("no/such/y")},
      {"./b", dir.File("b")},
      {"C:\\abs/name", "C:\\abs\\name"},
#else
      {"a", dir.Path() + "/a"},
      {"no/such/x/../y", dir.Path() + "/no/such/x/../y"},
      {"./b", dir.Path() + "/./b"},
      {"/abs/name", "/abs/name"},
#endif
      {"", ""},
  };
  // The folders under "no/such" are never made, so a lookup on disk couldn't resolve them. On
  // POSIX the ".." stays in the result, since x could be a link and dropping both parts might name
  // another file. An empty name stays empty instead of becoming the folder.
  for (const auto& [name, absolute] : cases) EXPECT_EQ(AbsolutePath(name), absolute) << name;
}

TEST(AbsolutePathTest, AtTheRootNoSeparatorIsDoubled) {
#ifdef _WIN32
  test::InFolder in("C:\\");
  ASSERT_TRUE(in.Entered());
  EXPECT_EQ(AbsolutePath("a"), "C:\\a");
#else
  // The current folder already ends in a separator here, so plain joining with "/" would give
  // "//a".
  test::InFolder in("/");
  ASSERT_TRUE(in.Entered());
  EXPECT_EQ(AbsolutePath("a"), "/a");
#endif
}

}  // namespace
}  // namespace korvex
