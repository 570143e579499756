// An uncached run: the same lines as a plain run, the test file dropped from the page cache
// before every pass that reads it, each copy and write flushed to the drive before its close,
// and what happens when either fails.
#include <gmock/gmock.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#endif

#include "platform/errors/Exceptions.h"
#include "platform/os/SystemCodes.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/Failures.h"

namespace korvex::test {
namespace {

using ::testing::ThrowsMessage;

constexpr RunOptions kUncached{.uncached = true};

TEST_F(EngineTest, UncachedRunGivesThePlainRunsLinesAndDropsAndFlushes) {
  host_.passes = "2";
  ASSERT_EQ(Run(), RunEnd::Completed);
  const std::vector<std::string> plain = host_.events;
  EXPECT_EQ(env_.CallsOf(Call::Flush), 0);
  EXPECT_EQ(env_.CallsOf(Call::DropFromCache), 0);

  host_.events.clear();
  CaseEnv env;
  ASSERT_EQ(TestFile(host_, test_file_, temp_file_, kUncached), RunEnd::Completed);
  EXPECT_EQ(host_.events, plain);
  // One drop (open, flush, advice, close) before each pass of the four phases that read the test
  // file; one flush in each pass of the four that write the temp file.
  EXPECT_EQ(env.CallsOf(Call::DropFromCache), 4 * 2);
  EXPECT_EQ(env.CallsOf(Call::Flush), 4 * 2 + 4 * 2);
  const std::vector<Call>& log = env.Log();
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i] != Call::DropFromCache) continue;
    EXPECT_EQ(log[i - 2], Call::Open);
    EXPECT_EQ(log[i - 1], Call::Flush);
    EXPECT_EQ(log[i + 1], Call::Close);
    EXPECT_EQ(log[i + 2], Call::Open) << "the pass's own open follows the drop";
  }
  EXPECT_TRUE(env.OpenDescriptors().empty());
  EXPECT_EQ(ReadFile(test_file_), kTenBytes);
}

// A drop that fails leaves the run as it is; a flush that fails is a write that failed.
TEST_F(EngineTest, UncachedFailures) {
  const struct {
    Call call;
    std::int64_t index;  // flushes: the drops before phases 1, 2 and 3, the stream copy's, the
                         // drop before phase 4, the block copy's, the stream write's, the block
                         // write's
    int error_number;
    const char* message;  // empty: the run completes
  } cases[] = {
      {Call::Open, 1, EACCES, ""},
      {Call::Flush, 1, kIoError, ""},
      {Call::DropFromCache, 1, kInvalidArgument, ""},
      {Call::Flush, 4, kDiskFull, "Stream write error"},
      {Call::Flush, 6, kDiskFull, "I/O error 112"},
      {Call::Flush, 7, kIoError, "Stream write error"},
      {Call::Flush, 8, kDiskFull, "I/O error 112"},
  };
  for (const auto& c : cases) {
    host_.events.clear();
    CaseEnv env(c.call, c.index, c.error_number);
    if (*c.message == '\0') {
      EXPECT_EQ(TestFile(host_, test_file_, temp_file_, kUncached), RunEnd::Completed);
      EXPECT_EQ(host_.Lines().size(), 2u + 6 * 2 + 1);
    } else {
      EXPECT_THAT([&] { TestFile(host_, test_file_, temp_file_, kUncached); },
                  ThrowsMessage<Exception>(c.message));
    }
    EXPECT_TRUE(env.OpenDescriptors().empty()) << c.message;
    EXPECT_FALSE(Exists(temp_file_)) << c.message;
    EXPECT_EQ(ReadFile(test_file_), kTenBytes);
  }
}

#ifndef _WIN32  // mincore and posix_fadvise
// The share of the file's pages in the page cache, from mincore() over a mapping that touches
// none of them.
double Residency(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  struct stat info;
  fstat(fd, &info);
  const auto size = static_cast<std::size_t>(info.st_size);
  void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident((size + page - 1) / page);
  mincore(map, size, resident.data());
  munmap(map, size);
  std::size_t count = 0;
  for (const unsigned char flags : resident) count += flags & 1;
  return static_cast<double>(count) / static_cast<double>(resident.size());
}

// Records the test file's residency at every open of it.
class ResidencyEnv : public FaultEnv {
 public:
  explicit ResidencyEnv(std::string watched) : watched_(std::move(watched)) {}
  std::vector<double> at_open;

  int Open(const char* path, const OpenRequest& request) override {
    if (path == watched_) at_open.push_back(test::Residency(watched_));
    return FaultEnv::Open(path, request);
  }

 private:
  std::string watched_;
};

// With the cache left alone every read pass finds the file cached; uncached, every read pass
// finds it dropped by the drop just before it (and the drop finds it cached again by the pass
// before). Where the file system keeps the pages despite the advice, there is nothing to show.
TEST_F(EngineTest, UncachedReadsFindTheTestFileDroppedFromThePageCache) {
  const std::string big_file = dir_.File("big.bin");
  WriteFile(big_file, std::string(8 << 20, 'c'));
  {
    const int fd = open(big_file.c_str(), O_RDONLY);
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
  }
  if (Residency(big_file) > 0.1) {
    struct statfs info;
    statfs(big_file.c_str(), &info);
    GTEST_SKIP() << "the file system of " << dir_.Path() << " (type 0x" << std::hex << info.f_type
                 << ") keeps file pages despite POSIX_FADV_DONTNEED, as tmpfs does";
  }
  ReadFile(big_file);
  ASSERT_GT(Residency(big_file), 0.9) << "a file just read is cached";
  host_.buffer_size = "1048576";
  host_.write_test = false;

  ResidencyEnv cached(big_file);
  {
    ScopedEnv scoped(cached);
    ASSERT_EQ(TestFile(host_, big_file, temp_file_), RunEnd::Completed);
  }
  ASSERT_EQ(cached.at_open.size(), 2u);  // the stream read's and the block-file read's
  for (const double residency : cached.at_open) EXPECT_GT(residency, 0.9);

  ResidencyEnv uncached(big_file);
  {
    ScopedEnv scoped(uncached);
    ASSERT_EQ(TestFile(host_, big_file, temp_file_, kUncached), RunEnd::Completed);
  }
  ASSERT_EQ(uncached.at_open.size(), 4u);  // each read pass's open comes after a drop's
  EXPECT_GT(uncached.at_open[0], 0.9);
  EXPECT_LT(uncached.at_open[1], 0.1);
  EXPECT_GT(uncached.at_open[2], 0.9);
  EXPECT_LT(uncached.at_open[3], 0.1);
}
#endif

}  // namespace
}  // namespace korvex::test
