// korvex-cli --uncached on a real file: the run says it is uncached, gives the plain run's lines,
// and leaves the test file as it was, bytes and modification time.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/cli/CliProcess.h"

namespace korvex::test {
namespace {

// Runs the binary with --uncached twice on one 300000-byte file, first for text and then for JSON,
// and checks that both reports say so. The file's bytes and modification time are taken as known
// before the first run and compared after the second, so a write by either run shows up.
timespec ModificationTime(const std::string& path) {
  struct stat info;
  EXPECT_EQ(stat(path.c_str(), &info), 0);
  return info.st_mtim;
}

class CliUncachedTest : public CliProcess {
 protected:
  CliUncachedTest() : CliProcess({}, 300000, 'u') {}
};

TEST_F(CliUncachedTest, RunSaysItIsUncachedAndLeavesTheTestFileAsItWas) {
  const std::string bytes(300000, 'u');
  // A time a day back makes any write visible: with a fresh time, a write moments later might
  // leave the same timestamp on a coarse clock.
  const timespec a_day_ago[2] = {{time(nullptr) - 86400, 0}, {time(nullptr) - 86400, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, test_file_.c_str(), a_day_ago, 0), 0);
  // Read back from the file, so the comparison uses the time as the file system stored it.
  const timespec before = ModificationTime(test_file_);
  const std::vector<std::string> arguments =
      Arguments({"--buffer-size", "65536", "--passes", "2", "--raw-size", "1", "--uncached"});

  std::vector<std::string> text_arguments = arguments;
  text_arguments.push_back("--no-summary");
  const BinaryResult text = RunCliBinary(text_arguments);
  EXPECT_EQ(text.exit_code, 0) << text.err;
  EXPECT_EQ(text.err, "");
  const auto lines = SplitLines(text.out);
  // The uncached notice, two headers, six phases of two passes and an average, and the raw size
  // line: 22 lines.
  ASSERT_EQ(lines.size(), 1u + 2 + 6 * 3 + 1) << text.out;
  EXPECT_EQ(lines[0],
            "Uncached: page cache dropped before each read pass, writes flushed to the drive");
  EXPECT_EQ(lines[1], "Test File size: 293.00 KB");
  EXPECT_EQ(lines.back().rfind("AssignFile() write average: ", 0), 0u);

  std::vector<std::string> json_arguments = arguments;
  json_arguments.insert(json_arguments.end(), {"--format", "json"});
  const BinaryResult json = RunCliBinary(json_arguments);
  EXPECT_EQ(json.exit_code, 0) << json.err;
  const auto document = nlohmann::json::parse(json.out);
  EXPECT_EQ(document["inputs"]["uncached"], true);
  EXPECT_EQ(document["phases"].size(), 6u);

  EXPECT_EQ(ReadFile(test_file_), bytes);
  const timespec after = ModificationTime(test_file_);
  EXPECT_EQ(after.tv_sec, before.tv_sec);
  EXPECT_EQ(after.tv_nsec, before.tv_nsec);
  EXPECT_FALSE(Exists(dir_.File("write_test.tmp")));
}

}  // namespace
}  // namespace korvex::test
