/*
 * Checks creating, recognising and listing folders against a real temporary folder, with a
 * FaultEnv put in place where a system call has to fail. CreateFolders reports failure by
 * returning false and leaving a code in LastSystemError, while ListSubfolders just returns an
 * empty list. Cases with symbolic links are added only outside Windows.
 */
#include "platform/files/Folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/FaultEnv.h"
#include "platform/os/SystemCodes.h"
#include "tests/support/TempDir.h"

namespace korvex {
namespace {

using test::TempDir;
using test::WriteFile;

// File systems list entries in no fixed order, so results are sorted before they are compared with
// a literal list.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FoldersTest, CreatesEveryMissingFolderOnTheWay) {
  TempDir dir;
  WriteFile(dir.File("file"), "x");
  struct Case {
    const char* path;  // under the temporary folder
    bool created;
    int error_number;  // when not
  };
  // The cases share one folder and run in order: the second "a" succeeds only because an existing
  // folder counts as success.
  std::vector<Case> cases = {
      {"a", true, 0},
      {"a", true, 0},  // there already
      {"b/c/d", true, 0},
      {"e//f/./g/", true, 0},
      {"file", false, kNotFolder},
      {"file/j", false, kNotFolder},
  };
#ifndef _WIN32  // a symbolic link
  std::filesystem::create_directory_symlink(dir.Path(), dir.File("link"));
  cases.push_back({"link/h/i", true, 0});  // through a link to a folder
#endif
  for (const Case& c : cases) {
    // Cleared so that a code left by an earlier case can't pass for this one's.
    SetLastSystemError(0);
    EXPECT_EQ(CreateFolders(dir.File(c.path)), c.created) << c.path;
    if (c.created) {
      EXPECT_TRUE(IsFolder(dir.File(c.path))) << c.path;
    } else {
      EXPECT_EQ(LastSystemError(), c.error_number) << c.path;
    }
  }
  EXPECT_FALSE(CreateFolders(""));
  EXPECT_EQ(LastSystemError(), kNotFound);
}

TEST(FoldersTest, AFailedStepStopsTheCreation) {
  TempDir dir;
  FaultEnv env;
  ScopedEnv scope(env);
  // The first call makes "a" and the second, for "a/b", fails. A count of 2 shows that "a/b/c" was
  // not tried, and "a" is not rolled back.
  env.FailNthOf(Call::MakeFolder, 2, EACCES);
  EXPECT_FALSE(CreateFolders(dir.File("a/b/c")));
  EXPECT_EQ(LastSystemError(), EACCES);
  EXPECT_EQ(env.CallsOf(Call::MakeFolder), 2);
  EXPECT_TRUE(IsFolder(dir.File("a")));
  EXPECT_FALSE(IsFolder(dir.File("a/b")));
}

TEST(FoldersTest, TellsFoldersFromOtherNames) {
  TempDir dir;
  CreateFolders(dir.File("folder"));
  WriteFile(dir.File("file"), "x");
  struct Case {
    const char* name;  // under the temporary folder
    bool folder;
    bool exists;
  };
  std::vector<Case> cases = {
      {"folder", true, true}, {"file", false, true}, {"missing", false, false},
      {"file/x", false, false},
  };
#ifndef _WIN32  // symbolic links
  std::filesystem::create_directory_symlink(dir.File("folder"), dir.File("folder-link"));
  std::filesystem::create_symlink(dir.File("file"), dir.File("file-link"));
  // Both checks follow links, so a link whose target is missing counts as not existing, although
  // the link itself is there.
  std::filesystem::create_symlink(dir.File("missing"), dir.File("dangling"));
  cases.insert(cases.end(),
               {{"folder-link", true, true}, {"file-link", false, true}, {"dangling", false, false}});
#endif
  for (const Case& c : cases) {
    EXPECT_EQ(IsFolder(dir.File(c.name)), c.folder) << c.name;
    EXPECT_EQ(NameExists(dir.File(c.name)), c.exists) << c.name;
  }
}

TEST(FoldersTest, ListsTheVisibleSubfoldersAndLinksToFolders) {
  TempDir dir;
  // "b/inner" puts a folder one level down, which must not be listed: only direct children count.
  for (const char* folder : {"b/inner", "a", ".hidden"}) CreateFolders(dir.File(folder));
  WriteFile(dir.File("file"), "x");
#ifdef _WIN32
  const std::vector<std::string> expected = {"a", "b"};
#else
  std::filesystem::create_directory_symlink(dir.File("b"), dir.File("c-link"));
  std::filesystem::create_symlink(dir.File("missing"), dir.File("d-dangling"));
  const std::vector<std::string> expected = {"a", "b", "c-link"};
#endif
  EXPECT_EQ(Sorted(ListSubfolders(dir.Path())), expected);
  EXPECT_EQ(Sorted(ListSubfolders(dir.Path() + "/")), expected);
  EXPECT_TRUE(ListSubfolders(dir.File("a")).empty());
  // A missing folder and a plain file give the same empty result as a folder without subfolders,
  // so callers can't tell these apart.
  EXPECT_TRUE(ListSubfolders(dir.File("missing")).empty());
  EXPECT_TRUE(ListSubfolders(dir.File("file")).empty());

  FaultEnv env;
  ScopedEnv scope(env);
  // Only the first read fails, so the second listing must be complete again.
  env.FailNthOf(Call::ReadFolder, 1, EACCES);
  EXPECT_TRUE(ListSubfolders(dir.Path()).empty());
  EXPECT_EQ(Sorted(ListSubfolders(dir.Path())), expected);
}

}  // namespace
}  // namespace korvex
