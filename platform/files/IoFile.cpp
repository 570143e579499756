#include "platform/files/IoFile.h"

#include "platform/errors/Exceptions.h"
#include "platform/files/FileCalls.h"
#include "platform/os/Blocking.h"
#include "platform/os/Env.h"
#include "platform/os/ScopedFd.h"
#include "platform/os/Storage.h"
#include "platform/os/SystemCodes.h"
#include "platform/os/SystemError.h"

namespace korvex {
namespace {

[[noreturn]] void ThrowOpenFailed(const std::string& name, int error_number) {
  throw EFOpenError(FileErrorText("Cannot open", name, SystemMessage(error_number)));
}

// The kind of the open file, when it is one whose blocks can be read as a drive's: a regular
// file or a block device. A folder raises its kIsFolder text (POSIX: EISDIR's); a FIFO, socket
// or character device "It is not a regular file or a block device", as the run says.
FileKind RefuseKind(int fd, const std::string& name) {
  FileInfo info;
  if (Env::Current().Describe(fd, info) != 0) ThrowOpenFailed(name, LastSystemError());
  if (info.kind == FileKind::Folder) ThrowOpenFailed(name, kIsFolder);
  if (info.kind != FileKind::Regular && info.kind != FileKind::BlockDevice) {
    throw EFOpenError(FailureText("Cannot open", name, {0, Refusal::NotReadable}));
  }
  return info.kind;
}

[[noreturn]] void ThrowDirectRefused(const std::string& name, const std::string& type) {
  throw EDirectIORefused("Cannot open file \"" + AbsolutePath(name) +
                         "\" for direct I/O: its file system (" + type + ") does not support it");
}

}  // namespace

IoFile::IoFile(const std::string& name, Access access, bool direct)
    : name_(name) {
  Env& env = Env::Current();
  OpenRequest request{access == Access::Read ? FileAccess::Read : FileAccess::ReadWrite,
                      FileSharing::Any};
  request.direct = direct;
  request.no_wait = true;  // a FIFO's open would wait for a writer
  request.queued = true;
  ScopedFd fd(env.Open(name.c_str(), request));
  if (!fd && direct && LastSystemError() == kInvalidArgument) {
    // Try without O_DIRECT, only to tell a refused O_DIRECT from any other failure. A FIFO or a
    // character device refuses O_DIRECT too, and is refused as what it is.
    request.direct = false;
    const ScopedFd plain(env.Open(name.c_str(), request));
    if (plain) {
      RefuseKind(plain.get(), name);
      ThrowDirectRefused(name, FileSystemType(name));
    }
  }
  if (!fd) ThrowOpenFailed(name, LastSystemError());
  const FileKind kind = RefuseKind(fd.get(), name);
  // Such a file system's "direct" I/O is a copy in memory like any other. A block device is the
  // drive itself, whatever holds its node.
  if (const char* memory = direct && kind != FileKind::BlockDevice ? InMemoryType(name) : nullptr) {
    ThrowDirectRefused(name, memory);
  }
  // From here on a transfer waits as usual.
  if (WaitForTransfers(fd.get()) != 0) ThrowOpenFailed(name, LastSystemError());
  fd_ = fd.Release();
}

IoFile::~IoFile() {
  if (fd_ >= 0) Env::Current().Close(fd_);
}

std::int64_t IoFile::Size() const {
  Env& env = Env::Current();
  FileInfo info;
  if (env.Describe(fd_, info) != 0) ThrowTransferError(false, name_, -LastSystemError());
  if (info.kind != FileKind::BlockDevice) return info.size;
  std::uint64_t size = 0;
  if (env.DeviceSize(fd_, size) != 0) ThrowTransferError(false, name_, -LastSystemError());
  return static_cast<std::int64_t>(size);
}

namespace {

// Moves `count` bytes with the Env's ReadAt or WriteAt, going on after a partial transfer so that
// a full drive shows as its error rather than as a short write.
template <typename Transfer>
void Whole(Transfer transfer, bool write, const std::string& name, std::size_t count,
           std::int64_t offset) {
  for (std::size_t done = 0; done < count;) {
    const std::int64_t moved = transfer(done, offset + static_cast<std::int64_t>(done));
    if (moved < 0 && LastSystemError() == kInterrupted) continue;
    if (moved <= 0) ThrowTransferError(write, name, moved < 0 ? -LastSystemError() : 0);
    done += static_cast<std::size_t>(moved);
  }
}

}  // namespace

void IoFile::ReadAt(void* buffer, std::size_t count, std::int64_t offset) const {
  Whole([&](std::size_t done, std::int64_t at) {
          return Env::Current().ReadAt(fd_, static_cast<char*>(buffer) + done, count - done, at);
        },
        false, name_, count, offset);
}

void IoFile::WriteAt(const void* buffer, std::size_t count, std::int64_t offset) const {
  Whole([&](std::size_t done, std::int64_t at) {
          return Env::Current().WriteAt(fd_, static_cast<const char*>(buffer) + done,
                                        count - done, at);
        },
        true, name_, count, offset);
}

void IoFile::Flush() const {
  if (Env::Current().Flush(fd_) != 0) ThrowTransferError(true, name_, -LastSystemError());
}

void ThrowTransferError(bool write, const std::string& name, std::int64_t result) {
  const std::string text = result < 0 ? SystemMessage(static_cast<int>(-result))
                           : write    ? "Short write"
                                      : "Short read";
  const std::string message = FileErrorText(write ? "Cannot write" : "Cannot read", name, text);
  if (write) throw EWriteError(message);
  throw EReadError(message);
}

}  // namespace korvex
