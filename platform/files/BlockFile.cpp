#include "platform/files/BlockFile.h"

#include "platform/errors/Exceptions.h"
#include "platform/files/FileCalls.h"
#include "platform/os/Env.h"
#include "platform/os/SystemCodes.h"
#include "platform/os/SystemError.h"

namespace korvex {

int FileMode = 2;

namespace {

thread_local int pending_code = 0;
// The system's code of the failed call behind the pending code; 0 when the code has none.
thread_local int pending_errno = 0;

// The codes that have a message of their own.
constexpr struct {
  int code;
  const char* message;
} kMessages[] = {
    {2, "File not found"},
    {3, "Invalid filename"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {100, "Read beyond end of file"},
    {101, "Disk full"},
    {106, "Invalid numeric input"},
};

void Fail(int code, int error_number = 0) {
  pending_code = code;
  pending_errno = error_number;
}

// The code for a failed system call, kept with the system's code.
void FailWithError(int error_number) { Fail(IoCodeForError(error_number), error_number); }

// Closes a variable that is still open, its outcome not looked at.
void CloseQuietly(TFile& file) {
  if (file.state == FileState::Closed) return;
  Env::Current().Close(file.handle);
  file.state = FileState::Closed;
  file.handle = -1;
}

// The pending code of a failed open: the system's, or for a refusal the code of access denied,
// or of a sharing violation when another process holds the file.
int FailureCode(const OpenFailure& failure) {
  switch (failure.refusal) {
    case Refusal::None: return IoCodeForError(failure.error);
    case Refusal::InUse: return IoCodeForError(kSharingViolation);
    default: return 5;  // access denied
  }
}

// Takes the opened file into the variable, or sets the pending code when it failed.
void Take(TFile& file, OpenedFile opened, std::int32_t record_size, FileState state) {
  // A refusal has no system code: its code comes without a cause.
  if (!opened.fd) return Fail(FailureCode(opened.failure), opened.failure.error);
  file.handle = opened.fd.Release();
  file.identity = opened.identity;
  file.state = state;
  file.record_size = record_size;
}

// Opens the variable's existing file, closing what it held before. A failed open leaves it
// closed.
void Open(TFile& file, std::int32_t record_size, FileAccess access, FileState state) {
  CloseQuietly(file);
  Take(file, OpenExisting(file.name, access, FileSharing::BlockFiles), record_size, state);
}

bool CanRead(const TFile& file) {
  return file.state == FileState::Input || file.state == FileState::InOut;
}

bool CanWrite(const TFile& file) {
  return file.state == FileState::Output || file.state == FileState::InOut;
}

// The bytes of `count` records; nothing for a negative count or a record size below 1.
std::size_t Bytes(const TFile& file, std::int32_t count) {
  if (count <= 0 || file.record_size <= 0) return 0;
  return static_cast<std::size_t>(count) * static_cast<std::size_t>(file.record_size);
}

// Sets `count_done` to the whole records that `done` bytes make, or the pending code when the
// transfer failed.
void Account(const TFile& file, Transferred transferred, std::int32_t& count_done) {
  const std::int64_t done = transferred.bytes;
  if (done < 0) return FailWithError(transferred.error);
  // Records of one byte, which every phase uses, need no division in the measured loops.
  if (done == 0 || file.record_size == 1) {
    count_done = static_cast<std::int32_t>(done);
  } else {
    count_done = static_cast<std::int32_t>(done / file.record_size);
  }
}

}  // namespace

TFile::~TFile() { CloseQuietly(*this); }

void AssignFile(TFile& file, const std::string& name) {
  CloseQuietly(file);
  file.name = name;
  file.record_size = 0;
}

// FileMode 0 opens for reading only, 1 for writing only, any other value for both.
void Reset(TFile& file, std::int32_t record_size) {
  switch (FileMode) {
    case 0:
      return Open(file, record_size, FileAccess::Read, FileState::Input);
    case 1:
      return Open(file, record_size, FileAccess::Write, FileState::Output);
    default:
      return Open(file, record_size, FileAccess::ReadWrite, FileState::InOut);
  }
}

void Rewrite(TFile& file, std::int32_t record_size) {
  CloseQuietly(file);
  Take(file, CreateNew(file.name, FileAccess::ReadWrite, FileSharing::BlockFiles, true), record_size, FileState::InOut);
}

void BlockRead(TFile& file, void* buffer, std::int32_t count, std::int32_t& count_read) {
  if (!CanRead(file)) return Fail(kNotOpenCode);
  Account(file, ReadOnce(file.handle, buffer, Bytes(file, count)), count_read);
}

void BlockWrite(TFile& file, const void* buffer, std::int32_t count, std::int32_t& count_written) {
  if (!CanWrite(file)) return Fail(kNotOpenCode);
  Account(file, WriteOnce(file.handle, buffer, Bytes(file, count)), count_written);
}

// The descriptor is released whether or not the system close reports a failure.
void CloseFile(TFile& file) {
  if (file.state == FileState::Closed) return Fail(kNotOpenCode);
  const int result = Env::Current().Close(file.handle);
  file.state = FileState::Closed;
  file.handle = -1;
  if (result != 0) Fail(kCloseFailedCode, LastSystemError());
}

void SyncFile(TFile& file) {
  if (file.state == FileState::Closed) return Fail(kNotOpenCode);
  if (Env::Current().Flush(file.handle) != 0) FailWithError(LastSystemError());
}

int IOResult() {
  const int code = pending_code;
  pending_code = 0;
  pending_errno = 0;
  return code;
}

void InOutCheck() {
  if (pending_code == 0) return;
  const int error_number = pending_errno;
  const int code = IOResult();
  throw EInOutError(code, IoErrorMessage(code),
                    error_number != 0 ? SystemMessage(error_number) : std::string());
}

std::string IoErrorMessage(int code) {
  for (const auto& [known, message] : kMessages) {
    if (known == code) return message;
  }
  return "I/O error " + std::to_string(code);
}

}  // namespace korvex
