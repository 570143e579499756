// The notes before a run: each one only when its condition holds, with its exact text, and none
// at all for a test file that the page cache doesn't hold on a drive's file system with a temp
// path that ends in "/".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/DataNotes.h"
#include "platform/files/Folders.h"
#include "platform/files/PageCache.h"
#include "platform/os/FileName.h"
#include "tests/support/OnADrive.h"
#include "tests/support/TempDir.h"
#ifndef _WIN32
#include "tests/support/Tmpfs.h"
#endif

namespace korvex::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class DataNotesTest : public ::testing::Test {
 protected:
  DataNotesTest() { WriteFile(test_file_, std::string(1 << 20, 't')); }

  TempDir dir_;
  const std::string test_file_ = dir_.File("test.bin");
  const std::string temp_path_ = dir_.File("");
};

TEST(DataNoteTexts, EachTextExactly) {
  const struct {
    std::string note;
    std::string text;
  } cases[] = {
      {TestFileInMemoryNote("/tmp", "tmpfs"),
       "Note: the test file is in /tmp, on tmpfs, which keeps its data in memory: reading it "
       "measures memory, not a drive."},
      {TempFileInMemoryNote("/tmp", "overlay with its upper layer on tmpfs"),
       "Note: the temp file goes to /tmp, on overlay with its upper layer on tmpfs, which keeps "
       "its data in memory: writing it measures memory, not a drive."},
      {TestFileCachedNote(97),
       "Note: 97% of the test file is in the page cache already: its reads measure mostly "
       "memory, not the drive. An uncached run measures the drive."},
      {UncachedTestFileNote(100, "tmpfs"),
       "Note: uncached, but dropping the page cache left 100% of the test file in memory "
       "(tmpfs): its reads measure memory, not a drive."},
      {UncachedTempFileNote("/tmp", "tmpfs"),
       "Note: uncached, but the temp file goes to /tmp, on tmpfs, where flushing reaches no "
       "drive: its writes measure memory, not a drive."},
      {TempPathWithoutSlashNote("/work/x", "/work/xwrite_test.tmp"),
       "Note: the temp path \"/work/x\" is a folder but doesn't end in \"" +
           std::string(1, kPathSeparator) +  // "\\" on Windows
           "\": the temp file is /work/xwrite_test.tmp, beside that folder, not in it."},
  };
  for (const auto& c : cases) EXPECT_EQ(c.note, c.text);
}

#ifndef _WIN32  // the page cache
TEST_F(DataNotesTest, NoneForAnUncachedTestFileOnADrive) {
  SKIP_UNLESS_ON_A_DRIVE(dir_.Path());
  DropFromPageCache(test_file_);
  for (const bool uncached : {false, true}) {
    const DataNotes notes = NotesForRun({test_file_, temp_path_, true, uncached});
    EXPECT_THAT(notes.lines, IsEmpty()) << uncached;
    EXPECT_FALSE(notes.uncached_reaches_no_drive);
  }
  // A test file that doesn't exist, and an empty one, have nothing in the cache either.
  EXPECT_THAT(NotesForRun({dir_.File("none"), temp_path_, true, false}).lines, IsEmpty());
  WriteFile(test_file_, "");
  EXPECT_THAT(NotesForRun({test_file_, temp_path_, true, false}).lines, IsEmpty());
}

TEST_F(DataNotesTest, AFullyCachedTestFile) {
  SKIP_UNLESS_ON_A_DRIVE(dir_.Path());
  ASSERT_EQ(CachedFraction(test_file_), 1.0);  // just written
  EXPECT_THAT(NotesForRun({test_file_, temp_path_, true, false}).lines,
              ElementsAre(TestFileCachedNote(100)));
  // An uncached run drops it first, so its reads come from the drive: no note.
  EXPECT_THAT(NotesForRun({test_file_, temp_path_, true, true}).lines, IsEmpty());
  EXPECT_LT(CachedFraction(test_file_).value(), 0.5);
}
#endif

TEST_F(DataNotesTest, ATempPathWithoutItsSlash) {
  const std::string folder = dir_.File("out");
  ASSERT_TRUE(CreateFolders(folder));
  const DataNotes notes = NotesForRun({dir_.File("none"), folder, true, false});
  EXPECT_THAT(notes.lines, ElementsAre(TempPathWithoutSlashNote(folder, folder + "write_test.tmp")));
  // Not without the write test, not for a text that names no folder, not with the slash.
  EXPECT_THAT(NotesForRun({dir_.File("none"), folder, false, false}).lines, IsEmpty());
  EXPECT_THAT(NotesForRun({dir_.File("none"), folder + "x", true, false}).lines, IsEmpty());
  EXPECT_THAT(NotesForRun({dir_.File("none"), folder + "/", true, false}).lines, IsEmpty());
#ifdef _WIN32
  EXPECT_THAT(NotesForRun({dir_.File("none"), folder + "\\", true, false}).lines, IsEmpty());
#endif
}

#ifndef _WIN32  // a mount

TEST_F(DataNotesTest, ATmpfsTestFileAndTempPathCachedAndUncached) {
  const std::string mount = dir_.File("mem");
  Tmpfs fs(mount, "4m");
  if (!fs.Mounted()) GTEST_SKIP() << fs.Reason();
  const std::string test_file = mount + "/test.bin";
  WriteFile(test_file, std::string(65536, 't'));

  const DataNotes cached = NotesForRun({test_file, mount + "/", true, false});
  EXPECT_THAT(cached.lines, ElementsAre(TestFileInMemoryNote(mount, "tmpfs"),
                                        TempFileInMemoryNote(mount, "tmpfs")));
  EXPECT_FALSE(cached.uncached_reaches_no_drive);
  // Without the write test, only the test file's.
  EXPECT_THAT(NotesForRun({test_file, mount + "/", false, false}).lines,
              ElementsAre(TestFileInMemoryNote(mount, "tmpfs")));

  const DataNotes uncached = NotesForRun({test_file, mount + "/", true, true});
  EXPECT_THAT(uncached.lines, ElementsAre(UncachedTestFileNote(100, "tmpfs"),
                                          UncachedTempFileNote(mount, "tmpfs")));
  EXPECT_TRUE(uncached.uncached_reaches_no_drive);
}
#endif

}  // namespace
}  // namespace korvex::test
