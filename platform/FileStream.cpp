#include "platform/FileStream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/Env.h"
#include "platform/Exceptions.h"
#include "platform/FileCalls.h"

namespace korvex {

std::unique_ptr<TFileStream> TFileStream::OpenRead(const std::string& name) {
  ScopedFd fd = OpenLocked(name, O_RDONLY, LOCK_EX, false);
  if (!fd) throw EFOpenError(OpenFailure("Cannot open", name));
  return std::unique_ptr<TFileStream>(new TFileStream(std::move(fd)));
}

std::unique_ptr<TFileStream> TFileStream::Create(const std::string& name) {
  ScopedFd fd = OpenLocked(name, O_RDWR | O_CREAT, LOCK_EX, true);
  if (!fd) throw EFCreateError(OpenFailure("Cannot create", name));
  return std::unique_ptr<TFileStream>(new TFileStream(std::move(fd)));
}

template <typename Result>
Result TFileStream::Kept(Result result) {
  if (result < 0) error_ = errno;
  return result;
}

// A negative count moves nothing.
std::int32_t TFileStream::Read(void* buffer, std::int32_t count) {
  const ssize_t done =
      Kept(ReadOnce(fd_.get(), buffer, static_cast<std::size_t>(std::max(count, 0))));
  return done < 0 ? 0 : static_cast<std::int32_t>(done);
}

std::int32_t TFileStream::Write(const void* buffer, std::int32_t count) {
  const std::size_t asked = static_cast<std::size_t>(std::max(count, 0));
  const ssize_t done = Kept(WriteOnce(fd_.get(), buffer, asked));
  if (done < 0) return 0;
  if (done == 0 || static_cast<std::size_t>(done) == asked) return static_cast<std::int32_t>(done);
  const ssize_t rest =
      Kept(WriteOnce(fd_.get(), static_cast<const char*>(buffer) + done, asked - done));
  return static_cast<std::int32_t>(done + std::max<ssize_t>(rest, 0));
}

// -1 when the system can't tell the length, or can't move back to the position, which would
// leave the stream at its end.
std::int64_t TFileStream::Size() {
  Env& env = Env::Current();
  const off_t position = Kept(env.Seek(fd_.get(), 0, SEEK_CUR));
  if (position < 0) return -1;
  const off_t size = Kept(env.Seek(fd_.get(), 0, SEEK_END));
  const off_t back = Kept(env.Seek(fd_.get(), position, SEEK_SET));
  return back < 0 ? -1 : size;
}

std::int64_t TFileStream::Position() { return Kept(Env::Current().Seek(fd_.get(), 0, SEEK_CUR)); }

bool TFileStream::Sync() { return Kept(Env::Current().Sync(fd_.get())) == 0; }

std::string TFileStream::Cause() const { return error_ != 0 ? SystemMessage(error_) : ""; }

void RaiseStreamWriteError(const TFileStream& stream) {
  throw EWriteError("Stream write error", stream.Cause());
}

void WriteWholeFile(const std::string& name, const std::string& text) {
  const auto stream = TFileStream::Create(name);
  // A stream writes at most 2^31 - 1 bytes at a time; a longer text goes in pieces.
  constexpr std::size_t kMaxPiece = std::numeric_limits<std::int32_t>::max();
  for (std::size_t done = 0; done < text.size();) {
    const auto piece = static_cast<std::int32_t>(std::min(kMaxPiece, text.size() - done));
    if (stream->Write(text.data() + done, piece) != piece) RaiseStreamWriteError(*stream);
    done += static_cast<std::size_t>(piece);
  }
}

std::string ReadWholeFile(const std::string& name) {
  const auto stream = TFileStream::OpenRead(name);
  std::string text;
  constexpr std::int32_t kChunk = 65536;
  char chunk[kChunk];
  for (std::int32_t count; (count = stream->Read(chunk, kChunk)) > 0;) {
    text.append(chunk, static_cast<std::size_t>(count));
  }
  // A failed read looks like the end of the file; the size tells them apart.
  if (static_cast<std::int64_t>(text.size()) != stream->Size()) {
    throw EReadError("Stream read error");
  }
  return text;
}

}  // namespace korvex
