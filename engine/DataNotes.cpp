/*
 * Finds out before a run whether its figures would describe memory instead of a drive, or its temp
 * file would land beside a folder. NotesForRun asks about the test file first and, with the write
 * test on, about the temp file's folder, and the text functions only word what it found. The test
 * file gets at most one note, the temp file up to two.
 */
#include "engine/DataNotes.h"

#include <cmath>
#include <optional>

#include "engine/TempFileName.h"
#include "platform/files/Folders.h"
#include "platform/files/PageCache.h"
#include "platform/os/FileName.h"
#include "platform/os/Storage.h"
#include "platform/os/SystemError.h"

namespace korvex {
namespace {

// A test file at least this much in the page cache is "mostly" there.
constexpr double kMostly = 0.5;

// Rounds down, so 0.999 gives 99 and 100 is said only of a file that is wholly in the cache.
int Percent(double fraction) { return static_cast<int>(std::floor(fraction * 100)); }

// How the file system of `path` keeps its data in memory; empty when it doesn't, or when there
// is no such path.
std::string InMemory(const std::string& path) {
  const auto facts = DescribeFileSystem(path);
  return facts ? facts->in_memory : "";
}

}  // namespace

std::string TestFileInMemoryNote(const std::string& folder, const std::string& how) {
  return "Note: the test file is in " + folder + ", on " + how +
         ", which keeps its data in memory: reading it measures memory, not a drive.";
}

std::string TempFileInMemoryNote(const std::string& folder, const std::string& how) {
  return "Note: the temp file goes to " + folder + ", on " + how +
         ", which keeps its data in memory: writing it measures memory, not a drive.";
}

std::string TestFileCachedNote(int percent) {
  return "Note: " + std::to_string(percent) +
         "% of the test file is in the page cache already: its reads measure mostly memory, "
         "not the drive. An uncached run measures the drive.";
}

std::string UncachedTestFileNote(int percent, const std::string& how) {
  return "Note: uncached, but dropping the page cache left " + std::to_string(percent) +
         "% of the test file in memory (" + how + "): its reads measure memory, not a drive.";
}

std::string UncachedTempFileNote(const std::string& folder, const std::string& how) {
  return "Note: uncached, but the temp file goes to " + folder + ", on " + how +
         ", where flushing reaches no drive: its writes measure memory, not a drive.";
}

std::string TempPathWithoutSlashNote(const std::string& temp_path, const std::string& temp_file) {
  return "Note: the temp path \"" + temp_path + "\" is a folder but doesn't end in \"" +
         kPathSeparator + "\": the temp file is " + temp_file + ", beside that folder, not in it.";
}

DataNotes NotesForRun(const NoteInputs& inputs) {
  DataNotes notes;
  const std::string test_in_memory = InMemory(inputs.test_file);
  if (inputs.uncached) {
    // The drop must come before the measurement: pages left from earlier use would otherwise count
    // as ones that can't be dropped.
    DropFromPageCache(inputs.test_file);
    const std::optional<double> left = CachedFraction(inputs.test_file);
    // A file system that keeps data in memory is enough by itself. Otherwise the fraction must be
    // known and at least half; an unknown one gives no note.
    if (!test_in_memory.empty() || (left && *left >= kMostly)) {
      const std::string how = test_in_memory.empty() ? "its file system keeps it" : test_in_memory;
      // The fraction can be missing here only when the file system keeps its data in memory, so
      // the whole file is taken as held: 100%.
      notes.lines.push_back(UncachedTestFileNote(Percent(left.value_or(1)), how));
      notes.uncached_reaches_no_drive = true;
    }
  } else if (!test_in_memory.empty()) {
    // Tested before the cache fraction, because the cached note advises an uncached run, which
    // wouldn't reach a drive here either.
    notes.lines.push_back(
        TestFileInMemoryNote(AbsolutePath(FolderOf(inputs.test_file)), test_in_memory));
  } else if (const auto cached = CachedFraction(inputs.test_file); cached && *cached >= kMostly) {
    notes.lines.push_back(TestFileCachedNote(Percent(*cached)));
  }
  // Without the write test no temp file is written, so its path isn't looked at.
  if (!inputs.write_test) return notes;

  const std::string temp_file = TempFileName(inputs.temp_path);
  const std::string temp_folder = AbsolutePath(FolderOf(temp_file));
  // Asks about the folder, not the temp file, which need not exist yet.
  if (const std::string how = InMemory(temp_folder); !how.empty()) {
    if (inputs.uncached) {
      notes.lines.push_back(UncachedTempFileNote(temp_folder, how));
      // Either side is enough to set this: the reads may reach a drive while the writes don't.
      notes.uncached_reaches_no_drive = true;
    } else {
      notes.lines.push_back(TempFileInMemoryNote(temp_folder, how));
    }
  }
  // The empty test must come first, since back() needs a character. A path that names no existing
  // folder gets no note, and this note leaves uncached_reaches_no_drive alone, as it concerns only
  // where the file goes.
  if (!inputs.temp_path.empty() && !IsPathSeparator(inputs.temp_path.back()) &&
      IsFolder(inputs.temp_path)) {
    notes.lines.push_back(TempPathWithoutSlashNote(inputs.temp_path, AbsolutePath(temp_file)));
  }
  return notes;
}

}  // namespace korvex
