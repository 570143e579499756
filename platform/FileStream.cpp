/*
 * Hands out locked files as streams that own their descriptor, and reads or writes a whole text in
 * one call. Opening and creating throw, while the stream's own reads, writes, seeks and syncs give
 * a plain result and keep the system's code in error_, which Cause turns into text. The position
 * belongs to the descriptor, so Read, Write and Size all work on the same one.
 */
#include "platform/FileStream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/Env.h"
#include "platform/Exceptions.h"
#include "platform/FileCalls.h"
#include "platform/SystemError.h"

namespace korvex {

std::unique_ptr<TFileStream> TFileStream::OpenRead(const std::string& name) {
  OpenedFile file = OpenExisting(name, O_RDONLY, LOCK_EX);
  if (!file.fd) throw EFOpenError(FailureText("Cannot open", name, file.failure));
  // The constructor is private, so std::make_unique could not reach it.
  return std::unique_ptr<TFileStream>(new TFileStream(std::move(file.fd), file.identity));
}

std::unique_ptr<TFileStream> TFileStream::Create(const std::string& name) {
  OpenedFile file = CreateNew(name, O_RDWR, LOCK_EX, 0600);
  if (!file.fd) throw EFCreateError(CreateFailure(name, file.failure));
  return std::unique_ptr<TFileStream>(new TFileStream(std::move(file.fd), file.identity));
}

template <typename Result>
Result TFileStream::Kept(Result result) {
  // Taken at once, before another call can change errno. A success leaves the code of an earlier
  // failure in place.
  if (result < 0) error_ = errno;
  return result;
}

ssize_t TFileStream::KeptTransfer(ssize_t done) {
  // Goes by errno and not by the count, so a transfer that stops short can leave its cause too.
  if (errno != 0) error_ = errno;
  return done;
}

// A negative count moves nothing.
std::int32_t TFileStream::Read(void* buffer, std::int32_t count) {
  const ssize_t done =
      KeptTransfer(ReadOnce(fd_.get(), buffer, static_cast<std::size_t>(std::max(count, 0))));
  return done < 0 ? 0 : static_cast<std::int32_t>(done);
}

// The count is raised to 0 before the cast, as -1 would become a huge size_t.
std::int32_t TFileStream::Write(const void* buffer, std::int32_t count) {
  const ssize_t done =
      KeptTransfer(WriteOnce(fd_.get(), buffer, static_cast<std::size_t>(std::max(count, 0))));
  return done < 0 ? 0 : static_cast<std::int32_t>(done);
}

// -1 when the system can't tell the length, or can't move back to the position, which would
// leave the stream at its end.
std::int64_t TFileStream::Size() {
  Env& env = Env::Current();
  const off_t position = Kept(env.Seek(fd_.get(), 0, SEEK_CUR));
  if (position < 0) return -1;
  const off_t size = Kept(env.Seek(fd_.get(), 0, SEEK_END));
  // Done even when the seek to the end failed; size is then -1 already and is what the caller
  // gets.
  const off_t back = Kept(env.Seek(fd_.get(), position, SEEK_SET));
  return back < 0 ? -1 : size;
}

std::int64_t TFileStream::Position() { return Kept(Env::Current().Seek(fd_.get(), 0, SEEK_CUR)); }

bool TFileStream::Sync() { return Kept(Env::Current().Sync(fd_.get())) == 0; }

std::string TFileStream::Cause() const { return error_ != 0 ? SystemMessage(error_) : ""; }

void RaiseStreamWriteError(const TFileStream& stream) {
  throw EWriteError("Stream write error", stream.Cause());
}

std::string ReadWholeFile(const std::string& name) {
  const auto stream = TFileStream::OpenRead(name);
  std::string text;
  constexpr std::int32_t kChunk = 65536;
  char chunk[kChunk];
  // A short read just means another round. With full reads, 70000 bytes come as 65536, then 4464,
  // then the 0 that ends the loop.
  for (std::int32_t count; (count = stream->Read(chunk, kChunk)) > 0;) {
    text.append(chunk, static_cast<std::size_t>(count));
  }
  // A failed read looks like the end of the file; the size tells them apart.
  if (static_cast<std::int64_t>(text.size()) != stream->Size()) {
    // A Size of -1 equals no text length, so a failed seek ends here too.
    throw EReadError("Stream read error");
  }
  return text;
}

void WriteNewFile(const std::string& name, const std::string& text) {
  OpenedFile file = CreateNew(name, O_WRONLY, LOCK_EX, 0666);
  if (!file.fd) throw EFCreateError(CreateFailure(name, file.failure));
  // A short write is not resumed: it raises, and the part already written stays in the file.
  if (WriteOnce(file.fd.get(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    RaiseWriteError(errno);
  }
}

}  // namespace korvex
