// A file opened for positioned and queued block I/O (Env::OpenQueue), by default direct so that
// transfers go between the drive and the caller's buffer without the system's cache (Linux:
// O_DIRECT; Windows: unbuffered and write-through). Owns its descriptor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvex {

class IoFile {
 public:
  enum class Access { Read, ReadWrite };

  // Opens an existing regular file or block device without waiting, so a FIFO can't hold it up.
  // With `direct`, a file system that refuses direct I/O, or one that keeps file data only in
  // memory (tmpfs, ramfs), raises EDirectIORefused naming the file and the file system; a block
  // device is judged as itself, not by the file system its node is in. A folder, a FIFO, a
  // socket or a character device, and any other failure, raise EFOpenError.
  IoFile(const std::string& name, Access access, bool direct);
  ~IoFile();
  IoFile(const IoFile&) = delete;
  IoFile& operator=(const IoFile&) = delete;

  int Descriptor() const { return fd_; }
  const std::string& Name() const { return name_; }
  // The size in bytes, found anew: a block device's is the device's.
  std::int64_t Size() const;

  // One whole transfer at `offset`; a failed or short one raises EReadError or EWriteError.
  void ReadAt(void* buffer, std::size_t count, std::int64_t offset) const;
  void WriteAt(const void* buffer, std::size_t count, std::int64_t offset) const;
  // Flushes the file's data to the drive (Env::Flush); a failure raises EWriteError.
  void Flush() const;

 private:
  std::string name_;
  int fd_ = -1;
};

// The error of a transfer that gave `result` (bytes moved, fewer than asked for, or minus the
// system's code), naming the file: EReadError "Cannot read file "<name>". <system text>" or
// EWriteError "Cannot write file ...". A short transfer reads "Short read" or "Short write" for the text.
[[noreturn]] void ThrowTransferError(bool write, const std::string& name, std::int64_t result);

}  // namespace korvex
