#include "platform/BlockFile.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "platform/Env.h"
#include "platform/Exceptions.h"
#include "platform/FileCalls.h"

namespace korvex {

int FileMode = 2;

namespace {

thread_local int pending_code = 0;

void Fail(int code) { pending_code = code; }

// Closes a variable that is still open, its outcome not looked at.
void CloseQuietly(TFile& file) {
  if (file.state == FileState::Closed) return;
  Env::Current().Close(file.handle);
  file.state = FileState::Closed;
  file.handle = -1;
}

// Opens the variable's file, closing what it held before. A failed open leaves it closed.
void Open(TFile& file, std::int32_t record_size, int flags, bool empty, FileState state) {
  CloseQuietly(file);
  const int fd = OpenLocked(file.name, flags, LOCK_SH, empty);
  if (fd < 0) return Fail(IoCodeForErrno(errno));
  file.handle = fd;
  file.state = state;
  file.record_size = record_size;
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
void Account(const TFile& file, ssize_t done, std::int32_t& count_done) {
  if (done < 0) return Fail(IoCodeForErrno(errno));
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
      return Open(file, record_size, O_RDONLY, false, FileState::Input);
    case 1:
      return Open(file, record_size, O_WRONLY, false, FileState::Output);
    default:
      return Open(file, record_size, O_RDWR, false, FileState::InOut);
  }
}

void Rewrite(TFile& file, std::int32_t record_size) {
  Open(file, record_size, O_RDWR | O_CREAT, true, FileState::InOut);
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
  if (result != 0) Fail(kCloseFailedCode);
}

void SyncFile(TFile& file) {
  if (file.state == FileState::Closed) return Fail(kNotOpenCode);
  if (Env::Current().Sync(file.handle) != 0) Fail(IoCodeForErrno(errno));
}

int IOResult() {
  const int code = pending_code;
  pending_code = 0;
  return code;
}

void InOutCheck() {
  if (pending_code == 0) return;
  const int code = IOResult();
  throw EInOutError(code, IoErrorMessage(code));
}

std::string IoErrorMessage(int code) {
  switch (code) {
    case 2:
      return "File not found";
    case 3:
      return "Invalid filename";
    case 4:
      return "Too many open files";
    case 5:
      return "File access denied";
    case 100:
      return "Read beyond end of file";
    case 101:
      return "Disk full";
    case 106:
      return "Invalid numeric input";
    default:
      return "I/O error " + std::to_string(code);
  }
}

int IoCodeForErrno(int error_number) {
  switch (error_number) {
    case ENOENT:
      return 2;
    case ENAMETOOLONG:
    case EINVAL:
    case ENOTDIR:
    case ELOOP:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return 5;
    case EWOULDBLOCK:
      return 32;
    case ENOSPC:
    case EDQUOT:
      return 112;
    default:
      return 10000 + error_number;
  }
}

}  // namespace korvex
