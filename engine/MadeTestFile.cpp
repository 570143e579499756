#include "engine/MadeTestFile.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "helpers/HelperVarnask.h"
#include "platform/errors/Exceptions.h"
#include "platform/files/NewFile.h"
#include "platform/os/Env.h"
#include "platform/os/FileName.h"
#include "platform/os/Interruption.h"
#include "platform/os/Storage.h"
#include "platform/os/SystemCodes.h"
#include "platform/os/SystemError.h"
#include "platform/values/RandomBytes.h"

namespace korvex {
namespace {

// Bytes generated and written at a time: large enough that the system calls cost nothing next
// to the generator, small enough to keep the progress moving.
constexpr std::size_t kPiece = std::size_t{4} << 20;

[[noreturn]] void RaiseWriteError(const std::string& name) {
  throw EWriteError(
      FileErrorText("Cannot write the test", name, SystemMessage(LastSystemError())));
}

}  // namespace

MadeTestFile::RemovedName::~RemovedName() {
  if (created) Env::Current().Remove(text.c_str());
}

MadeTestFile::MadeTestFile(const std::string& temp_path, std::int64_t size,
                           std::int64_t written_beside, const Progress& progress)
    : temp_path_(temp_path) {
  CheckFreeSpace(size, written_beside);
  RandomBytes random;
  NewFile file = Create(random);
  Fill(file, random, size, progress);
}

MadeTestFile::~MadeTestFile() = default;

// A drive that can't be asked is not refused here: the create then says what is wrong.
void MadeTestFile::CheckFreeSpace(std::int64_t size, std::int64_t written_beside) {
  // The folder that a file named temp_path_ + something goes in.
  const std::string folder = FolderOf(AbsolutePath(temp_path_ + "x"));
  const std::optional<FileSystemFacts> drive = DescribeFileSystem(folder);
  if (!drive || drive->free_bytes < 0) return;
  const std::int64_t needed = size + written_beside + (size + written_beside) / 10;
  if (drive->free_bytes >= needed) return;
  throw EFCreateError("Not enough free space in \"" + folder +
                      "\" for the run: it needs " + FormatSize(needed) + " (a " + FormatSize(size) + " test file, " +
                      FormatSize(written_beside) + " written beside it and 10% to spare), and " +
                      FormatSize(drive->free_bytes) + " is free");
}

// 48 random bits make a name that no other run picks; one that is taken all the same is refused
// by the create, never reused.
NewFile MadeTestFile::Create(RandomBytes& random) {
  std::string name = temp_path_ + "korvex-testfile-" + random.HexName() + ".bin";
  NewFile file = NewFile::Create(name);
  name_.text = std::move(name);
  name_.created = true;
  return file;
}

void MadeTestFile::Fill(NewFile& file, RandomBytes& random, std::int64_t size,
                        const Progress& progress) {
  std::vector<unsigned char> piece(kPiece);
  for (std::int64_t written = 0; written < size;) {
    const auto count = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(kPiece), size - written));
    RaiseIfInterrupted();
    random.Fill(piece.data(), count);
    if (!file.WriteAll(piece.data(), count)) RaiseWriteError(Name());
    written += static_cast<std::int64_t>(count);
    if (progress) progress(written, size);
  }
  if (!file.FlushAndDrop() || !file.Close()) RaiseWriteError(Name());
}

}  // namespace korvex
