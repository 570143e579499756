/*
 * Gives streams over one open descriptor, and builds on them whole-file reads, a line scan and the
 * replacement of a document. The two factories raise instead of handing out a stream without a
 * descriptor. After that, a stream's own calls report failure through their results and keep the
 * system's code in error_ for Cause. The readers loop until a read gives 0, then compare the bytes
 * they got with the file's size. A document goes to a temporary file first and takes its real name
 * only as the last step.
 */
#include "platform/files/FileStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/errors/Exceptions.h"
#include "platform/files/FileCalls.h"
#include "platform/files/NameReservation.h"
#include "platform/os/Env.h"
#include "platform/os/SystemCodes.h"
#include "platform/os/SystemError.h"
#include "platform/values/RandomBytes.h"

namespace korvex {

std::unique_ptr<TFileStream> TFileStream::OpenRead(const std::string& name) {
  OpenedFile file = OpenExisting(name, FileAccess::Read, FileSharing::Nobody);
  if (!file.fd) throw EFOpenError(FailureText("Cannot open", name, file.failure));
  return std::unique_ptr<TFileStream>(new TFileStream(std::move(file.fd), file.identity));
}

std::unique_ptr<TFileStream> TFileStream::Create(const std::string& name) {
  OpenedFile file = CreateNew(name, FileAccess::ReadWrite, FileSharing::Nobody, true);
  if (!file.fd) throw EFCreateError(CreateFailure(name, file.failure));
  return std::unique_ptr<TFileStream>(new TFileStream(std::move(file.fd), file.identity));
}

template <typename Result>
Result TFileStream::Kept(Result result) {
  // Taken at once, before another system call can replace the code. A success leaves error_ alone,
  // so Cause still tells of an earlier failure.
  if (result < 0) error_ = LastSystemError();
  return result;
}

std::int64_t TFileStream::KeptTransfer(Transferred transferred) {
  // The code can come together with bytes: a transfer that moves 100 bytes and then fails returns
  // 100, and its code is kept all the same.
  if (transferred.error != 0) error_ = transferred.error;
  return transferred.bytes;
}

// A negative count moves nothing.
std::int32_t TFileStream::Read(void* buffer, std::int32_t count) {
  // Without the max, a count of -1 would turn into the largest size_t. The bytes moved never
  // exceed count, so they fit back into 32 bits.
  const std::int64_t done =
      KeptTransfer(ReadOnce(fd_.get(), buffer, static_cast<std::size_t>(std::max(count, 0))));
  return done < 0 ? 0 : static_cast<std::int32_t>(done);
}

std::int32_t TFileStream::Write(const void* buffer, std::int32_t count) {
  // A write that moves nothing without failing ends the transfer with code 0: the caller sees a
  // short count while error_ stays as it was.
  const std::int64_t done =
      KeptTransfer(WriteOnce(fd_.get(), buffer, static_cast<std::size_t>(std::max(count, 0))));
  return done < 0 ? 0 : static_cast<std::int32_t>(done);
}

// -1 when the system can't tell the length, or can't move back to the position, which would
// leave the stream at its end.
std::int64_t TFileStream::Size() {
  Env& env = Env::Current();
  const std::int64_t position = Kept(env.Seek(fd_.get(), 0, SEEK_CUR));
  if (position < 0) return -1;
  const std::int64_t size = Kept(env.Seek(fd_.get(), 0, SEEK_END));
  // Made even when the seek to the end failed, in which case size is already -1 and is returned as
  // such.
  const std::int64_t back = Kept(env.Seek(fd_.get(), position, SEEK_SET));
  return back < 0 ? -1 : size;
}

std::int64_t TFileStream::Position() { return Kept(Env::Current().Seek(fd_.get(), 0, SEEK_CUR)); }

bool TFileStream::Sync() { return Kept(Env::Current().Flush(fd_.get())) == 0; }

std::string TFileStream::Cause() const { return error_ != 0 ? SystemMessage(error_) : ""; }

void RaiseStreamWriteError(const TFileStream& stream) {
  throw EWriteError("Stream write error", stream.Cause());
}

namespace {

constexpr std::int32_t kChunk = 65536;

// A failed read looks like the end of the file; the size tells them apart.
void CheckReadWhole(TFileStream& stream, std::int64_t read) {
  if (read != stream.Size()) throw EReadError("Stream read error");
}

// Reads the file's lines piece by piece: line `wanted` (1-based; 0 for none) up to `limit`
// bytes, or the number of lines when the file has no line `wanted`.
FileLine ScanLines(const std::string& name, std::int64_t wanted, std::size_t limit) {
  const auto stream = TFileStream::OpenRead(name);
  FileLine result;
  std::string line;
  // Starts at 1, so it never equals a `wanted` of 0: that pass keeps no text and only counts.
  std::int64_t current = 1;  // the line being read
  bool inside = false;       // bytes of the current line were read
  std::int64_t read = 0;
  char chunk[kChunk];
  const auto finish = [&] {
    // Stripped from the assembled line, not from a chunk, so a carriage return and line feed split
    // between two chunks still count as one ending.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    result.text = std::move(line);
    return result;
  };
  for (std::int32_t count; (count = stream->Read(chunk, kChunk)) > 0;) {
    read += count;
    for (const char* at = chunk; at < chunk + count;) {
      const auto* feed = static_cast<const char*>(std::memchr(at, '\n', chunk + count - at));
      const char* end = feed != nullptr ? feed : chunk + count;
      if (current == wanted) {
        // Tested before the append, so line never grows past limit. A carriage return before the
        // line feed counts towards it.
        if (line.size() + static_cast<std::size_t>(end - at) > limit) {
          result.too_long = true;
          return result;
        }
        line.append(at, end);
      }
      inside = feed == nullptr;
      if (feed == nullptr) break;
      // The line is complete, so the rest of the file is neither read nor checked against the
      // size.
      if (current == wanted) return finish();
      ++current;
      at = feed + 1;
    }
  }
  CheckReadWhole(*stream, read);
  if (inside && current == wanted) return finish();
  // "a\nb" ends with current 2 and inside true, giving 2; "a\n" ends with current 2 and inside
  // false, giving 1; an empty file gives 0.
  result.count = current - (inside ? 0 : 1);
  return result;
}

}  // namespace

std::optional<std::string> ReadFileUpTo(const std::string& name, std::size_t limit) {
  const auto stream = TFileStream::OpenRead(name);
  // Turns a large file away before reading it. A size of 0 or -1 decides nothing here; the test in
  // the loop keeps the limit whatever the size was.
  if (const std::int64_t size = stream->Size();
      size > 0 && static_cast<std::uint64_t>(size) > limit) {
    return std::nullopt;
  }
  std::string text;
  char chunk[kChunk];
  for (std::int32_t count; (count = stream->Read(chunk, kChunk)) > 0;) {
    if (text.size() + static_cast<std::size_t>(count) > limit) return std::nullopt;
    text.append(chunk, static_cast<std::size_t>(count));
  }
  CheckReadWhole(*stream, static_cast<std::int64_t>(text.size()));
  return text;
}

std::string ReadWholeFile(const std::string& name) {
  // Where size_t has 64 bits, no size exceeds this limit, so the optional holds a text and may be
  // dereferenced.
  return *ReadFileUpTo(name, std::numeric_limits<std::size_t>::max());
}

FileLine ReadLineOf(const std::string& name, std::int64_t number, std::size_t limit) {
  if (number > 0) return ScanLines(name, number, limit);
  const FileLine counted = ScanLines(name, 0, limit);
  // With 3 lines, -1 gives 3 and -3 gives 1, while -4 gives 0, which is no line, so the count is
  // returned. The second scan opens the file anew.
  const std::int64_t from_start = counted.count + number + 1;
  if (number == 0 || from_start < 1) return counted;
  return ScanLines(name, from_start, limit);
}

namespace {

// A new file beside the document `name`, under a name of its own, when what stands at `name` may
// be replaced; raises WriteNewFile's EFCreateError naming the document otherwise.
OpenedFile CreateBeside(const std::string& name, const OwnDocument& ours, std::string& temp) {
  OpenFailure found = Replaceable(name, ours);
  // CreateNew below checks reservations for the temporary name only, so the document's own name is
  // checked here.
  if (found.error == 0 && ReservedElsewhere(name)) found.refusal = Refusal::InUse;
  if (found.error != 0 || found.refusal != Refusal::None) {
    throw EFCreateError(CreateFailure(name, found));
  }
  std::string folder = FolderOf(name);
  if (!IsPathSeparator(folder.back())) folder += kPathSeparator;
  // In the document's own folder, because a rename can't move a file to another file system.
  temp = folder + ".korvex-" + RandomBytes().HexName() + ".tmp";
  OpenedFile file = CreateNew(temp, FileAccess::Write, FileSharing::Nobody, false);
  if (!file.fd) throw EFCreateError(CreateFailure(name, file.failure));
  return file;
}

}  // namespace

void WriteNewFile(const std::string& name, const std::string& text, const OwnDocument& ours) {
  Env& env = Env::Current();
  std::string temp;
  OpenedFile file = CreateBeside(name, ours, temp);
  // The argument is evaluated before the body runs, so the error code is fetched before Close and
  // Remove can change it.
  const auto give_up = [&](int error) {
    file.fd.Close();
    env.Remove(temp.c_str());
    return error;
  };
  const Transferred written = WriteOnce(file.fd.get(), text.data(), text.size());
  if (written.bytes != static_cast<std::int64_t>(text.size())) {
    RaiseWriteError(give_up(written.error));
  }
  // Flushed and closed before the rename, so a late write failure still leaves the old document in
  // place.
  if (env.Flush(file.fd.get()) != 0) RaiseWriteError(give_up(LastSystemError()));
  if (!file.fd.Close()) RaiseWriteError(give_up(LastSystemError()));
  if (env.Rename(temp.c_str(), name.c_str()) != 0) {
    throw EFCreateError(CreateFailure(name, {give_up(LastSystemError()), Refusal::None}));
  }
}

void CheckNewFileName(const std::string& name, const OwnDocument& ours) {
  std::string temp;
  OpenedFile file = CreateBeside(name, ours, temp);
  // Creating the file was the whole test, and CreateBeside has raised if it failed, so the results
  // of closing and removing are not looked at.
  file.fd.Close();
  Env::Current().Remove(temp.c_str());
}

}  // namespace korvex
