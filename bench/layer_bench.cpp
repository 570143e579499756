// What our file layer adds inside a timed span, round by round: one round of each phase's loop
// through the stream and block-file methods (and so through Env), beside the same round made
// with the bare system calls, on a file in the page cache. Run with
//   --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
// so the two sides of each pair take turns and drift of the machine falls on both alike.
// The rounds through our layer are also measured against an Env that makes no system call
// (second argument 1): that figure is the layer's own cost per round, free of the kernel's noise.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/BlockFileScope.h"
#include "engine/RunStorage.h"
#include "platform/files/BlockFile.h"
#include "platform/files/FileStream.h"
#include "platform/os/Env.h"
#include "tests/support/TempDir.h"

namespace korvex {
namespace {

constexpr std::int64_t kFileBytes = 64 << 20;

// A test file of kFileBytes in the page cache, a name for the written file, and a run's buffer
// of the block size; the rounds start over with a fresh open at the end of the file.
class Files {
 public:
  explicit Files(std::int32_t block) : storage_(block, 1) {
    test::WriteFile(test_file, std::string(static_cast<std::size_t>(kFileBytes), 'x'));
  }
  ~Files() { unlink(temp_file.c_str()); }

  unsigned char* Buffer() { return storage_.Buffer(); }

  test::TempDir dir;
  const std::string test_file = dir.File("test.bin");
  const std::string temp_file = dir.File("write_test.tmp");

 private:
  RunStorage storage_;
};

// One file of kFileBytes, held in two numbers: every call succeeds at once.
class NullEnv final : public Env {
 public:
  int Open(const char*, const OpenRequest&) override {
    position_ = 0;
    return 3;
  }
  std::int64_t Read(int, void*, std::size_t count) override {
    const auto done = std::min(static_cast<std::int64_t>(count), size_ - position_);
    position_ += done;
    return done;
  }
  std::int64_t Write(int, const void*, std::size_t count) override {
    position_ += static_cast<std::int64_t>(count);
    size_ = std::max(size_, position_);
    return static_cast<std::int64_t>(count);
  }
  std::int64_t ReadAt(int, void*, std::size_t count, std::int64_t) override {
    return static_cast<std::int64_t>(count);
  }
  std::int64_t WriteAt(int, const void*, std::size_t count, std::int64_t) override {
    return static_cast<std::int64_t>(count);
  }
  std::int64_t Seek(int, std::int64_t offset, int whence) override {
    position_ = offset + (whence == SEEK_CUR ? position_ : whence == SEEK_END ? size_ : 0);
    return position_;
  }
  int Truncate(int, std::int64_t length) override {
    size_ = length;
    return 0;
  }
  int Describe(int, FileInfo& info) override {
    info = {};
    info.size = size_;
    return 0;
  }
  int Close(int) override {
    size_ = kFileBytes;
    return 0;
  }
  int Lookup(const char*, FileInfo& info) override { return Describe(3, info); }
  int LookupLink(const char*, FileInfo& info) override { return Describe(3, info); }
  int Remove(const char*) override { return 0; }
  int Rename(const char*, const char*) override { return 0; }
  int Flush(int) override { return 0; }
  int DropFromCache(int) override { return 0; }
  int Residency(const char*, double& fraction) override {
    fraction = 0;
    return 0;
  }
  int MakeFolder(const char*) override { return 0; }
  int ReadFolder(const char*, std::vector<std::string>& names) override {
    names.clear();
    return 0;
  }
  int DeviceSize(int, std::uint64_t& size) override {
    size = static_cast<std::uint64_t>(size_);
    return 0;
  }
  int ReserveName(const std::string&) override { return 4; }
  std::unique_ptr<IoQueue> OpenQueue(unsigned, int, unsigned char*, std::size_t,
                                     const QueueOptions&) override {
    return nullptr;
  }
  std::int64_t NowNanos() override { return 0; }

 private:
  std::int64_t position_ = 0;
  std::int64_t size_ = kFileBytes;
};

// The Env of a round through our layer: the POSIX one, or with a second argument of 1 the
// NullEnv.
class LayerEnv {
 public:
  explicit LayerEnv(const benchmark::State& state) {
    if (state.range(1) == 1) scope_.emplace(null_);
  }

 private:
  NullEnv null_;
  std::optional<ScopedEnv> scope_;
};

std::int32_t Block(const benchmark::State& state) { return static_cast<std::int32_t>(state.range(0)); }

void Rounds(benchmark::State& state) { state.SetBytesProcessed(state.iterations() * state.range(0)); }

// The bare opens, as the platform makes them.
int RawOpenRead(const std::string& name, int lock) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat info;
  ::flock(fd, lock | LOCK_NB);
  ::fstat(fd, &info);
  return fd;
}

// The create finds the file of the round before and replaces it: the look at it, its lock test
// and its removal, then the create anew. (The folder's look-up is the check of the name's
// reservation.)
int RawCreate(const std::string& name, int lock) {
  struct stat info;
  ::stat(name.substr(0, name.rfind('/')).c_str(), &info);
  constexpr int kCreate = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(name.c_str(), kCreate, 0600);
  if (fd < 0) {
    ::lstat(name.c_str(), &info);
    const int probe = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    ::fstat(probe, &info);
    ::flock(probe, LOCK_EX | LOCK_NB);
    ::close(probe);
    ::unlink(name.c_str());
    fd = ::open(name.c_str(), kCreate, 0600);
  }
  ::flock(fd, lock | LOCK_NB);
  ::fstat(fd, &info);
  return fd;
}

std::int64_t RawSize(int fd) {
  const off_t position = ::lseek(fd, 0, SEEK_CUR);
  const off_t size = ::lseek(fd, 0, SEEK_END);
  ::lseek(fd, position, SEEK_SET);
  return size;
}

// Stream read: read, size, position.
void BM_StreamReadRound_Korvex(benchmark::State& state) {
  Files files(Block(state));
  const LayerEnv env(state);
  auto stream = TFileStream::OpenRead(files.test_file);
  for (auto _ : state) {
    stream->Read(files.Buffer(), Block(state));
    const std::int64_t size = stream->Size();
    if (stream->Position() >= size) {
      stream.reset();
      stream = TFileStream::OpenRead(files.test_file);
    }
  }
  Rounds(state);
}

void BM_StreamReadRound_Bare(benchmark::State& state) {
  Files files(Block(state));
  int fd = RawOpenRead(files.test_file, LOCK_EX);
  for (auto _ : state) {
    ::read(fd, files.Buffer(), static_cast<std::size_t>(Block(state)));
    const std::int64_t size = RawSize(fd);
    if (::lseek(fd, 0, SEEK_CUR) >= size) {
      ::close(fd);
      fd = RawOpenRead(files.test_file, LOCK_EX);
    }
  }
  ::close(fd);
  Rounds(state);
}

// Block read: read block and the I/O check.
void BM_BlockReadRound_Korvex(benchmark::State& state) {
  Files files(Block(state));
  const LayerEnv env(state);
  FileMode = 0;
  TFile file;
  AssignFile(file, files.test_file);
  Reset(file, 1);
  std::int32_t count_read;
  for (auto _ : state) {
    BlockRead(file, files.Buffer(), Block(state), count_read);
    InOutCheck();
    if (count_read == 0) {
      CloseFile(file);
      InOutCheck();
      AssignFile(file, files.test_file);
      Reset(file, 1);
    }
  }
  Rounds(state);
}

void BM_BlockReadRound_Bare(benchmark::State& state) {
  Files files(Block(state));
  int fd = RawOpenRead(files.test_file, LOCK_SH);
  for (auto _ : state) {
    if (::read(fd, files.Buffer(), static_cast<std::size_t>(Block(state))) == 0) {
      ::close(fd);
      fd = RawOpenRead(files.test_file, LOCK_SH);
    }
  }
  ::close(fd);
  Rounds(state);
}

// Stream write: write, position; the file starts over at kFileBytes.
void BM_StreamWriteRound_Korvex(benchmark::State& state) {
  Files files(Block(state));
  const LayerEnv env(state);
  auto stream = TFileStream::Create(files.temp_file);
  for (auto _ : state) {
    stream->Write(files.Buffer(), Block(state));
    if (stream->Position() >= kFileBytes) {
      stream.reset();
      stream = TFileStream::Create(files.temp_file);
    }
  }
  Rounds(state);
}

void BM_StreamWriteRound_Bare(benchmark::State& state) {
  Files files(Block(state));
  int fd = RawCreate(files.temp_file, LOCK_EX);
  for (auto _ : state) {
    ::write(fd, files.Buffer(), static_cast<std::size_t>(Block(state)));
    if (::lseek(fd, 0, SEEK_CUR) >= kFileBytes) {
      ::close(fd);
      fd = RawCreate(files.temp_file, LOCK_EX);
    }
  }
  ::close(fd);
  Rounds(state);
}

// Block write: write block, the I/O check and the check that it moved something.
void BM_BlockWriteRound_Korvex(benchmark::State& state) {
  Files files(Block(state));
  const LayerEnv env(state);
  TFile file;
  AssignFile(file, files.temp_file);
  Rewrite(file, 1);
  std::int64_t total = 0;
  std::int32_t count_written;
  for (auto _ : state) {
    BlockWrite(file, files.Buffer(), Block(state), count_written);
    InOutCheck();
    CheckWriteMoved(Block(state), count_written);
    total += count_written;
    if (total >= kFileBytes) {
      CloseFile(file);
      InOutCheck();
      AssignFile(file, files.temp_file);
      Rewrite(file, 1);
      total = 0;
    }
  }
  Rounds(state);
}

void BM_BlockWriteRound_Bare(benchmark::State& state) {
  Files files(Block(state));
  int fd = RawCreate(files.temp_file, LOCK_SH);
  std::int64_t total = 0;
  for (auto _ : state) {
    total += ::write(fd, files.Buffer(), static_cast<std::size_t>(Block(state)));
    if (total >= kFileBytes) {
      ::close(fd);
      fd = RawCreate(files.temp_file, LOCK_SH);
      total = 0;
    }
  }
  ::close(fd);
  Rounds(state);
}

#define KORVEX_PAIR(name)                                                          \
  BENCHMARK(BM_##name##_Korvex)->ArgsProduct({{4096, 65536}, {0, 1}})->ArgNames({"", "null"}); \
  BENCHMARK(BM_##name##_Bare)->Arg(4096)->Arg(65536)

KORVEX_PAIR(StreamReadRound);
KORVEX_PAIR(BlockReadRound);
KORVEX_PAIR(StreamWriteRound);
KORVEX_PAIR(BlockWriteRound);

}  // namespace
}  // namespace korvex
