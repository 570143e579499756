// A test file that a run makes for itself: random bytes, so that a drive that compresses or
// deduplicates can't read it faster than it reads real data, under a fresh name beside the temp
// file, written through to the drive and out of the page cache. It is removed when its owner
// goes, on every path: an interruption (platform/Interruption.h) leaves as an error too.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/files/NewFile.h"
#include "platform/values/RandomBytes.h"

namespace korvex {

class MadeTestFile {
 public:
  // Told the bytes written so far and the size, after each piece.
  using Progress = std::function<void(std::int64_t written, std::int64_t size)>;

  // Makes a file of `size` bytes named `temp_path` + "korvex-testfile-<12 hex digits>.bin" (joined
  // directly, as the temp file's name is). `written_beside`: the most that the run writes at once
  // in the same folder while the file exists. Before anything is written, raises EFCreateError
  // when the folder's drive has less free than size + written_beside + 10%. Raises EFCreateError
  // "Cannot create file "<absolute name>". <system text>" when no file can be created, and
  // EWriteError "Cannot write the test file "<absolute name>". <system text>" when writing,
  // flushing or closing it fails, and EInterrupted when a signal came while it was written; the
  // file is removed again before any of them leaves.
  MadeTestFile(const std::string& temp_path, std::int64_t size, std::int64_t written_beside,
               const Progress& progress);
  ~MadeTestFile();
  MadeTestFile(const MadeTestFile&) = delete;
  MadeTestFile& operator=(const MadeTestFile&) = delete;

  const std::string& Name() const { return name_.text; }

 private:
  // The name, removed from the folder when it goes once a file was created under it.
  struct RemovedName {
    std::string text;
    bool created = false;
    ~RemovedName();
  };

  void CheckFreeSpace(std::int64_t size, std::int64_t written_beside);
  NewFile Create(RandomBytes& random);
  void Fill(NewFile& file, RandomBytes& random, std::int64_t size, const Progress& progress);

  const std::string temp_path_;
  RemovedName name_;
};

}  // namespace korvex
