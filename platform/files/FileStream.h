// The stream method: a file opened through the current Env, shared with nobody. Sharing is
// enforced with a non-blocking exclusive flock taken before anything else is done to the file,
// so a stream can't read a file that another stream or block file holds open. A lock refused by
// another holder fails the open with the system text for a sharing violation, "The process
// cannot access the file because it is being used by another process"; a file system without
// locks is used unlocked. A folder is refused as the system refuses it (EISDIR). A stream only
// ever writes a file that it has just made (CreateNew of platform/FileCalls.h).
#pragma once

#include <cstdint>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/files/OwnDocument.h"
#include "platform/files/SameFile.h"
#include "platform/os/ScopedFd.h"

namespace korvex {

struct Transferred;  // platform/files/FileCalls.h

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
  // Writes count bytes at the position, going on after a short write (WriteOnce of
  // platform/FileCalls.h), as a file's write falls short only on its way to a failure (a full
  // drive) that the next one then reports. The bytes written, 0 when the first write fails.
  std::int32_t Write(const void* buffer, std::int32_t count);
  // The file's length, found anew by seeking to the end and back to the position; -1 when one
  // of the seeks fails.
  std::int64_t Size();
  // The current position, asked of the system; -1 when it can't tell.
  std::int64_t Position();
  // Writes the file's data through to the drive (Env::Flush); false when the system can't.
  bool Sync();
  // The FileId of the open file.
  const FileId& Identity() const { return identity_; }

  // The system's text for the last of the stream's calls that failed, such as "No space left on
  // device"; empty when none has.
  std::string Cause() const;

 private:
  TFileStream(ScopedFd fd, FileId identity) : fd_(std::move(fd)), identity_(identity) {}
  // Keeps the system's code when `result` tells of a failure; gives `result` back.
  template <typename Result>
  Result Kept(Result result);
  // Keeps the system's code when the transfer failed (ReadOnce, WriteOnce); gives its bytes back.
  std::int64_t KeptTransfer(Transferred transferred);

  ScopedFd fd_;  // closed when the stream is freed
  FileId identity_;
  int error_ = 0;  // the system's code for the last failed call
};

// Raises EWriteError "Stream write error", the error of a stream write that fell short (or of
// anything else that leaves a stream's written data in doubt), with the stream's cause.
[[noreturn]] void RaiseStreamWriteError(const TFileStream& stream);

// The file's whole content, read through a stream. Raises EFOpenError as OpenRead does, and
// EReadError "Stream read error" when fewer bytes than the file holds could be read.
std::string ReadWholeFile(const std::string& name);

// The file's whole content when it holds at most `limit` bytes, none when it holds more (never
// more than `limit` bytes are kept). Errors as ReadWholeFile's.
std::optional<std::string> ReadFileUpTo(const std::string& name, std::size_t limit);

// Line `number` of a file, as `sed -n Np` counts lines: every line feed ends a line, and bytes
// after the last one are one more line (an empty file has none). 1 is the first line, -1 the
// last, -2 the one before it. The file is read in pieces and only that line is kept.
struct FileLine {
  std::optional<std::string> text;  // without its line feed, and a carriage return before it
  std::int64_t count = 0;           // the file's lines, when it has no line `number`
  bool too_long = false;            // the line holds more than the limit's bytes (none kept)
};
FileLine ReadLineOf(const std::string& name, std::int64_t number, std::size_t limit);

// Writes a document of the text (the sweep chart) for the user, with mode 0666 less the umask, as
// users expect of their own documents: whole under a temporary name beside it
// (".korvex-<12 hex digits>.tmp", made as Create makes a file), written through to the drive,
// closed and renamed over the name, so the name holds either what stood there before or the
// whole new text, and a failure leaves no file behind. What stands at the name is replaced only
// when Replaceable allows it (with `ours`, only a document of the program's own). Raises
// EFCreateError "Cannot create file "<absolute name>". <refusal or system text>" naming the
// document (for a refusal, a temporary file that can't be made, or a failed rename), and
// EWriteError "Stream write error" (with the system text of the failed call as its cause) when
// the text can't be written whole, written through or closed.
void WriteNewFile(const std::string& name, const std::string& text, const OwnDocument& ours = {});

// Checks now that WriteNewFile could write the document later: what stands at the name may be
// replaced, and a temporary file beside it can be made (it is removed again). Raises the same
// EFCreateError.
void CheckNewFileName(const std::string& name, const OwnDocument& ours);

}  // namespace korvex
