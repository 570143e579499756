/*
 * Opens one file for reading or writing at given offsets, with or without direct I/O, and turns
 * failed calls into exceptions. The constructor either leaves an open descriptor on something
 * other than a folder or raises. Reads and writes share one loop that repeats the Env's call until
 * the whole count has moved. That loop, Size and Flush report through ThrowTransferError, as a
 * negative errno or as 0 for a transfer that moved nothing.
 */
#include "platform/linux/IoFile.h"

#include <cerrno>

#include "platform/errors/Exceptions.h"
#include "platform/os/Env.h"
#include "platform/os/Storage.h"
#include "platform/os/SystemError.h"

namespace korvex {
namespace {

[[noreturn]] void ThrowOpenFailed(const std::string& name, int error_number) {
  throw EFOpenError(FileErrorText("Cannot open", name, SystemMessage(error_number)));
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
  fd_ = env.Open(name.c_str(), request);
  if (fd_ < 0 && direct && errno == EINVAL) {
    // Try without O_DIRECT, only to tell a refused O_DIRECT from any other failure.
    request.direct = false;
    // When this open fails too, errno is now its own, and the check below reports that reason.
    const int plain = env.Open(name.c_str(), request);
    if (plain >= 0) {
      env.Close(plain);
      ThrowDirectRefused(name, FileSystemType(name));
    }
  }
  if (fd_ < 0) ThrowOpenFailed(name, errno);
  // Gives the descriptor back before raising.
  const auto undo = [&] {
    env.Close(fd_);
    fd_ = -1;
  };
  FileInfo info;
  // A folder can be opened for reading, so it is turned away here as EISDIR. The errno is kept
  // before undo runs, since closing may change it.
  const int error = env.Describe(fd_, info) != 0         ? errno
                    : info.kind == FileKind::Folder ? EISDIR
                                                     : 0;
  if (error != 0) {
    // The destructor doesn't run when a constructor throws, so the descriptor must be closed here.
    undo();
    ThrowOpenFailed(name, error);
  }
  // Such a file system's "direct" I/O is a copy in memory like any other.
  if (const char* memory = direct ? InMemoryType(name) : nullptr) {
    undo();
    ThrowDirectRefused(name, memory);
  }
}

IoFile::~IoFile() {
  if (fd_ >= 0) Env::Current().Close(fd_);
}

std::int64_t IoFile::Size() const {
  FileInfo info;
  if (Env::Current().Describe(fd_, info) != 0) {
    ThrowTransferError(false, name_, -errno);
  }
  return info.size;
}

namespace {

// Moves `count` bytes with the Env's ReadAt or WriteAt, going on after a partial transfer so that
// a full drive shows as its error rather than as a short write.
template <typename Transfer>
void Whole(Transfer transfer, bool write, const std::string& name, std::size_t count,
           std::int64_t offset) {
  // With a count of 8192 and a first transfer of 4096, the second call starts 4096 bytes further
  // on in both buffer and file. A count of 0 makes no call.
  for (std::size_t done = 0; done < count;) {
    const std::int64_t moved = transfer(done, offset + static_cast<std::int64_t>(done));
    if (moved < 0 && errno == EINTR) continue;
    // Going on after 0 bytes could loop forever, so it ends as a short transfer; on a read it
    // means the end of the file.
    if (moved <= 0) ThrowTransferError(write, name, moved < 0 ? -errno : 0);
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
  if (Env::Current().Flush(fd_) != 0) ThrowTransferError(true, name_, -errno);
}

void ThrowTransferError(bool write, const std::string& name, std::int64_t result) {
  // A result of -5 gives the system's text for error 5; 0 carries no errno and gets a fixed text.
  const std::string text = result < 0 ? SystemMessage(static_cast<int>(-result))
                           : write    ? "Short write"
                                      : "Short read";
  const std::string message = FileErrorText(write ? "Cannot write" : "Cannot read", name, text);
  if (write) throw EWriteError(message);
  throw EReadError(message);
}

}  // namespace korvex
