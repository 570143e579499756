// The stream method: a file opened through the current Env, shared with nobody. Sharing is
// enforced with a non-blocking exclusive flock taken before anything else is done to the file,
// so a stream can't empty or read a file that another stream or block file holds open. A lock
// refused by another holder fails the open with the system text for a sharing violation, "The
// process cannot access the file because it is being used by another process"; a file system
// without locks is used unlocked. A folder is refused as the system refuses it (EISDIR).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ScopedFd.h"

namespace korvex {

class TFileStream {
 public:
  // Opens an existing file for reading only. Raises EFOpenError
  // "Cannot open file "<absolute name>". <system message>".
  static std::unique_ptr<TFileStream> OpenRead(const std::string& name);
  // Creates the file, or empties an existing one, for reading and writing. Raises EFCreateError
  // "Cannot create file "<absolute name>". <system message>"; a file held by another opener is
  // left untouched.
  static std::unique_ptr<TFileStream> Create(const std::string& name);

  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  // One system read of up to count bytes at the position; the bytes read, 0 at the end of the
  // file and 0 when the system read fails.
  std::int32_t Read(void* buffer, std::int32_t count);
  // One system write of count bytes at the position; when it moves some but not all of them,
  // one more for the rest, as a file's write falls short only on its way to a failure (a full
  // drive) that the next one then reports. The bytes written, 0 when the first write fails.
  std::int32_t Write(const void* buffer, std::int32_t count);
  // The file's length, found anew by seeking to the end and back to the position; -1 when one
  // of the seeks fails.
  std::int64_t Size();
  // The current position, asked of the system; -1 when it can't tell.
  std::int64_t Position();
  // Writes the file's data through to the drive (fdatasync); false when the system can't.
  bool Sync();

  // The system's text for the last of the stream's calls that failed, such as "No space left on
  // device"; empty when none has.
  std::string Cause() const;

 private:
  explicit TFileStream(ScopedFd fd) : fd_(std::move(fd)) {}
  // Keeps errno when `result` tells of a failure; gives `result` back.
  template <typename Result>
  Result Kept(Result result);

  ScopedFd fd_;  // closed when the stream is freed
  int error_ = 0;  // errno of the last failed call
};

// Raises EWriteError "Stream write error", the error of a stream write that fell short (or of
// anything else that leaves a stream's written data in doubt), with the stream's cause.
[[noreturn]] void RaiseStreamWriteError(const TFileStream& stream);

// Replaces the file's content by the text through a stream (created, or emptied, as Create
// does). Raises EFCreateError as Create does, and EWriteError "Stream write error" when fewer
// bytes than the text holds were written; the file is closed on every path.
void WriteWholeFile(const std::string& name, const std::string& text);

// The file's whole content, read through a stream. Raises EFOpenError as OpenRead does, and
// EReadError "Stream read error" when fewer bytes than the file holds could be read.
std::string ReadWholeFile(const std::string& name);

}  // namespace korvex
