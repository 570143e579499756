#include "platform/FileStream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/Env.h"
#include "platform/Exceptions.h"
#include "platform/FileCalls.h"

namespace korvex {
namespace {

void WriteText(int fd, const std::string& text) {
  if (WriteOnce(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    RaiseStreamWriteError();
  }
}

}  // namespace

std::unique_ptr<TFileStream> TFileStream::OpenRead(const std::string& name) {
  OpenedFile file = OpenExisting(name, O_RDONLY, LOCK_EX);
  if (!file.fd) throw EFOpenError(FailureText("Cannot open", name, file.failure));
  return std::unique_ptr<TFileStream>(new TFileStream(std::move(file.fd), file.identity));
}

std::unique_ptr<TFileStream> TFileStream::Create(const std::string& name) {
  OpenedFile file = CreateNew(name, O_RDWR, LOCK_EX, 0600);
  if (!file.fd) throw EFCreateError(CreateFailure(name, file.failure));
  return std::unique_ptr<TFileStream>(new TFileStream(std::move(file.fd), file.identity));
}

// A negative count moves nothing.
std::int32_t TFileStream::Read(void* buffer, std::int32_t count) {
  const ssize_t done = ReadOnce(fd_.get(), buffer, static_cast<std::size_t>(std::max(count, 0)));
  return done < 0 ? 0 : static_cast<std::int32_t>(done);
}

std::int32_t TFileStream::Write(const void* buffer, std::int32_t count) {
  const ssize_t done = WriteOnce(fd_.get(), buffer, static_cast<std::size_t>(std::max(count, 0)));
  return done < 0 ? 0 : static_cast<std::int32_t>(done);
}

// -1 when the system can't tell the length, or can't move back to the position, which would
// leave the stream at its end.
std::int64_t TFileStream::Size() {
  Env& env = Env::Current();
  const off_t position = env.Seek(fd_.get(), 0, SEEK_CUR);
  if (position < 0) return -1;
  const off_t size = env.Seek(fd_.get(), 0, SEEK_END);
  const off_t back = env.Seek(fd_.get(), position, SEEK_SET);
  return back < 0 ? -1 : size;
}

std::int64_t TFileStream::Position() { return Env::Current().Seek(fd_.get(), 0, SEEK_CUR); }

bool TFileStream::Sync() { return Env::Current().Sync(fd_.get()) == 0; }

void RaiseStreamWriteError() { throw EWriteError("Stream write error"); }

void WriteWholeFile(const std::string& name, const std::string& text) {
  OpenedFile file = OpenOwnFile(name, O_WRONLY | O_CREAT, LOCK_EX);
  if (!file.fd) throw EFCreateError(CreateFailure(name, file.failure));
  WriteText(file.fd.get(), text);
  if (Env::Current().Truncate(file.fd.get(), static_cast<off_t>(text.size())) != 0) {
    RaiseStreamWriteError();
  }
}

void WriteNewFile(const std::string& name, const std::string& text) {
  OpenedFile file = CreateNew(name, O_WRONLY, LOCK_EX, 0666);
  if (!file.fd) throw EFCreateError(CreateFailure(name, file.failure));
  WriteText(file.fd.get(), text);
}

}  // namespace korvex
