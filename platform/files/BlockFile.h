// The block-file method: an untyped file variable with block reads and writes that never raise,
// a pending I/O error code that a failed operation sets, and the I/O check that turns that code
// into EInOutError. Every operation goes through the current Env.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files/SameFile.h"

namespace korvex {

// How Reset opens a file: 0 reading only, 1 writing only, 2 reading and writing. Block files
// always share reading and writing with other block files (a shared flock on POSIX, share modes
// on Windows), and never with a
// stream; a folder is refused (code 5), and so is a FIFO, socket or character device. Starts
// as 2.
extern int FileMode;

enum class FileState { Closed, Input, Output, InOut };

// Pending codes of the block-file method that don't come from a failed system call.
constexpr int kCloseFailedCode = 1;
constexpr int kNotOpenCode = 103;
constexpr int kDiskFullCode = 101;

// One file variable. A variable still open when it is destroyed is closed silently, so no
// descriptor outlives it.
struct TFile {
  TFile() = default;
  ~TFile();
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  std::string name;
  FileState state = FileState::Closed;
  std::int32_t record_size = 0;
  int handle = -1;
  FileId identity;  // the open file's
};

// Clears the variable, marks it closed and stores the name whole. Never fails.
void AssignFile(TFile& file, const std::string& name);
// Opens the named existing file with the access of FileMode, position 0.
void Reset(TFile& file, std::int32_t record_size);
// Makes the named file anew for reading and writing, mode 0600, as TFileStream::Create does; what
// it refuses sets code 5 (32 for a file in use by another process).
void Rewrite(TFile& file, std::int32_t record_size);
// Reads up to count records; count_read is set to the whole records read (0 at the end).
void BlockRead(TFile& file, void* buffer, std::int32_t count, std::int32_t& count_read);
// Writes count records; count_written is set to the whole records written.
void BlockWrite(TFile& file, const void* buffer, std::int32_t count, std::int32_t& count_written);
// Closes the file: code 1 when the system close fails, 103 when it isn't open.
void CloseFile(TFile& file);
// Writes the file's data through to the drive: the code for the system's failure when that
// fails, 103 when it isn't open.
void SyncFile(TFile& file);

// Returns the pending I/O error code of this thread and sets it back to 0.
int IOResult();
// Raises EInOutError with IoErrorMessage(code) when the pending code isn't 0 (taking it); its
// cause is the system's text for the failed call behind the code, when there was one.
void InOutCheck();
// The message for a code: that of the table kMessages in BlockFile.cpp, "I/O error <code>" for a
// code it lacks.
std::string IoErrorMessage(int code);
// The pending code for a failed system call's code. On POSIX, that of the table kCodes in
// BlockFilePosix.cpp for an errno, 10000 + the errno for one it lacks, so no message is wrong; on
// Windows the system's code itself, as the block-file codes are Windows codes (2, 3, 4, 5, 32,
// 112).
int IoCodeForError(int code);

}  // namespace korvex
