// The notes said before a run's first line when its rates would not be a drive's, or its temp
// file would not go where the user probably meant: each a line that begins with "Note: ". A run
// for which none holds gets none, so its lines are exactly the plain run's.
#pragma once

#include <string>
#include <vector>

namespace korvex {

struct NoteInputs {
  std::string test_file;
  std::string temp_path;  // the temp path text, as the temp file's name is made from it
  bool write_test;        // the temp file is written only with the write test on
  bool uncached;
};

struct DataNotes {
  std::vector<std::string> lines;
  // An uncached run whose reads or writes reach no drive all the same: a host that says the run
  // is uncached says so only when this is false.
  bool uncached_reaches_no_drive = false;
};

// Looks at the test file and the temp file's folder, outside any timed span. An uncached run
// drops the test file from the page cache here once to see whether the drop takes.
DataNotes NotesForRun(const NoteInputs& inputs);

// The texts, one function each. `folder` is a folder's name, `how` the way its file system
// keeps data in memory ("tmpfs", "overlay with its upper layer on tmpfs"), `percent` a whole
// percentage of the test file held by the page cache.
std::string TestFileInMemoryNote(const std::string& folder, const std::string& how);
std::string TempFileInMemoryNote(const std::string& folder, const std::string& how);
std::string TestFileCachedNote(int percent);
std::string UncachedTestFileNote(int percent, const std::string& how);
std::string UncachedTempFileNote(const std::string& folder, const std::string& how);
std::string TempPathWithoutSlashNote(const std::string& temp_path, const std::string& temp_file);

}  // namespace korvex
