// The stream method: a file opened through the current Env, shared with nobody. Sharing is
// enforced with a non-blocking exclusive flock taken before anything else is done to the file,
// so a stream can't read a file that another stream or block file holds open. A lock refused by
// another holder fails the open with the system text for a sharing violation, "The process
// cannot access the file because it is being used by another process"; a file system without
// locks is used unlocked. A folder is refused as the system refuses it (EISDIR). A stream only
// ever writes a file that it has just made (CreateNew of platform/FileCalls.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/SameFile.h"
#include "platform/ScopedFd.h"

namespace korvex {

class TFileStream {
 public:
  // Opens an existing regular file or block device for reading only, without waiting. Raises
  // EFOpenError "Cannot open file "<absolute name>". <system message>", or "... It is not a
  // regular file or a block device" for a FIFO, socket or character device.
  static std::unique_ptr<TFileStream> OpenRead(const std::string& name);
  // Makes the file anew for reading and writing, mode 0600 (CreateNew of platform/FileCalls.h:
  // an old file of one's own is replaced, anything else at the name refused). Raises
  // EFCreateError "Cannot create file "<absolute name>". <system message>" or "... <what stands
  // at the name>", such as "It is a symbolic link".
  static std::unique_ptr<TFileStream> Create(const std::string& name);

  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  // One system read of up to count bytes at the position; the bytes read, 0 at the end of the
  // file and 0 when the system read fails.
  std::int32_t Read(void* buffer, std::int32_t count);
  // One system write of count bytes at the position; the bytes written, 0 when it fails.
  std::int32_t Write(const void* buffer, std::int32_t count);
  // The file's length, found anew by seeking to the end and back to the position; -1 when one
  // of the seeks fails.
  std::int64_t Size();
  // The current position, asked of the system; -1 when it can't tell.
  std::int64_t Position();
  // Writes the file's data through to the drive (fdatasync); false when the system can't.
  bool Sync();
  // The device and inode of the open file.
  const FileIdentity& Identity() const { return identity_; }

 private:
  TFileStream(ScopedFd fd, FileIdentity identity) : fd_(std::move(fd)), identity_(identity) {}
  ScopedFd fd_;  // closed when the stream is freed
  FileIdentity identity_;
};

// Raises EWriteError "Stream write error", the error of a stream write that fell short (or of
// anything else that leaves a stream's written data in doubt).
[[noreturn]] void RaiseStreamWriteError();

// Rewrites a file that the program keeps beside itself (the results log) with the text, in place:
// made when missing (mode 0666 less the umask), never through a symbolic link and only when it
// is a regular file (OpenOwnFile of platform/FileCalls.h). Raises EFCreateError "Cannot create
// file "<absolute name>". <reason>" when it can't be opened, and EWriteError "Stream write error"
// when the text can't be written whole; the file is closed on every path.
void WriteWholeFile(const std::string& name, const std::string& text);

// Makes a new document of the text (the sweep chart): as Create makes a file, but with mode 0666
// less the umask, as users expect of their own documents. Raises as WriteWholeFile does.
void WriteNewFile(const std::string& name, const std::string& text);

}  // namespace korvex
