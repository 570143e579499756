// korvex-cli without --test-file: the test file it makes in the temp folder, named in the first
// line, with the run's lines after it as they always are, and gone afterwards however the run
// ends: done, failed, interrupted by a signal, or on a drive that is full or too small.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>

#include "tests/cli/CliProcess.h"
#include "tests/cli/LiveCli.h"
#include "tests/support/Tmpfs.h"

namespace korvex::test {
namespace {

using nlohmann::json;

// The made test files in the folder.
std::vector<std::string> MadeFiles(const std::string& folder) {
  std::vector<std::string> names = Names(folder);
  std::erase_if(names, [](const std::string& name) { return !name.starts_with("korvex-testfile-"); });
  return names;
}

class CliMadeTestFileTest : public CliProcess {
 protected:
  // A run of a made file in the fixture's folder, and the options after.
  std::vector<std::string> MadeArguments(const std::vector<std::string>& extra) const {
    std::vector<std::string> arguments{"--temp-path", temp_path_};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
  }

  const std::string err_file_ = dir_.File("stderr-live.txt");

  std::string MadeLinePattern(const std::string& folder, const std::string& size) const {
    return "Test file made: " + folder + "korvex-testfile-[0-9a-f]{12}\\.bin \\(" + size +
           " of random bytes, removed at the end\\)";
  }
};

TEST_F(CliMadeTestFileTest, FirstLineNamesTheFileAndTheRunFollowsAsAlways) {
  const BinaryResult result = RunCliBinary(
      MadeArguments({"--test-size", "1M", "--passes", "2", "--raw-size", "1", "--uncached",
                     "--no-summary"}));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const auto lines = SplitLines(result.out);
  ASSERT_EQ(lines.size(), 2u + 2 + 6 * 3 + 1) << result.out;
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(MadeLinePattern(temp_path_, "1024.00 KB"))))
      << lines[0];
  EXPECT_EQ(lines[1], "Uncached: page cache dropped before each read pass, writes flushed to the drive");
  EXPECT_EQ(lines[2], "Test File size: 1024.00 KB");
  EXPECT_EQ(lines[3], "Buffer size: 1.00 KB");
  EXPECT_EQ(lines[4].rfind("TFileStream read 1: ", 0), 0u);
  EXPECT_EQ(lines.back().rfind("AssignFile() write average: ", 0), 0u);
  EXPECT_EQ(MadeFiles(dir_.Path()), std::vector<std::string>{});
}

// The default temp folder is $TMPDIR; the default size, 1G, is the help's.
TEST_F(CliMadeTestFileTest, DefaultFolderIsTmpdir) {
  const BinaryResult result = RunCliBinary({"--passes", "1", "--no-write-test", "--test-size",
                                            "64K"},
                                           {"TMPDIR=" + dir_.Path()});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_TRUE(std::regex_match(SplitLines(result.out).at(0),
                               std::regex(MadeLinePattern(temp_path_, "64.00 KB"))));
  const BinaryResult help = RunCliBinary({"--help"});
  EXPECT_NE(help.out.find("(1024-based; default 1G)"), std::string::npos);
}

TEST_F(CliMadeTestFileTest, JsonKeepsStandardOutputForTheDocument) {
  const BinaryResult result = RunCliBinary(MadeArguments(
      {"--test-size", "64K", "--passes", "1", "--no-write-test", "--format", "json"}));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_TRUE(std::regex_match(result.err,
                               std::regex(MadeLinePattern(temp_path_, "64.00 KB") + "\n")))
      << result.err;
  const json document = json::parse(result.out);
  EXPECT_EQ(document["inputs"]["test_file"].get<std::string>(),
            result.err.substr(16, result.err.find(" (") - 16));
  // The metadata describes the made file, not a name that didn't exist yet.
  EXPECT_EQ(document["metadata"]["test_file"]["path"], document["inputs"]["test_file"]);
  EXPECT_TRUE(document["metadata"]["test_file"]["file_system"].is_object());
  EXPECT_EQ(document["phases"].size(), 2u);
  EXPECT_EQ(document["phases"][0]["passes"][0]["bytes"], 65536);
  EXPECT_EQ(MadeFiles(dir_.Path()), std::vector<std::string>{});
}

TEST_F(CliMadeTestFileTest, AFailedRunRemovesIt) {
  const struct {
    std::vector<std::string> extra;
    std::string err;
    std::size_t lines;
  } cases[] = {
      {{"--passes", "x"}, "'x' is not a valid integer value.\n", 1},
      {{"--raw-size", "x"}, "'x' is not a valid integer value.\n", 1 + 2 + 4 * 4},
  };
  for (const auto& c : cases) {
    std::vector<std::string> extra{"--test-size", "64K", "--passes", "3"};
    extra.insert(extra.end(), c.extra.begin(), c.extra.end());
    const BinaryResult result = RunCliBinary(MadeArguments(extra));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(SplitLines(result.out).size(), c.lines) << result.out;
    EXPECT_EQ(MadeFiles(dir_.Path()), std::vector<std::string>{}) << c.err;
  }
}

// An interrupted run ends with 128 + the signal's number, and the file goes with it, whether the
// signal comes while the file is being made or during the run.
TEST_F(CliMadeTestFileTest, ASignalRemovesIt) {
  const struct {
    int signal_number;
    const char* name;
  } signals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
  for (const auto& [signal_number, name] : signals) {
    LiveCli cli(MadeArguments({"--test-size", "1M", "--passes", "1000000", "--no-write-test"}),
                err_file_);
    EXPECT_TRUE(std::regex_match(cli.ReadLine(),
                                 std::regex(MadeLinePattern(temp_path_, "1024.00 KB") + "\n")));
    EXPECT_EQ(MadeFiles(dir_.Path()).size(), 1u);
    cli.Signal(signal_number);
    EXPECT_EQ(cli.ReadLine(), "Test File size: 1024.00 KB\n");  // the results so far
    EXPECT_EQ(cli.Wait(), 128 + signal_number);
    EXPECT_EQ(ReadFile(err_file_), std::string("Interrupted by ") + name + "\n");
    EXPECT_EQ(MadeFiles(dir_.Path()), std::vector<std::string>{}) << signal_number;
  }
  // 2G takes seconds to write; the signal comes as soon as the file is there.
  LiveCli making(MadeArguments({"--test-size", "2G", "--no-write-test"}), err_file_);
  for (int waited = 0; MadeFiles(dir_.Path()).empty() && waited < 10000; ++waited) usleep(1000);
  ASSERT_EQ(MadeFiles(dir_.Path()).size(), 1u);
  making.Signal(SIGINT);
  EXPECT_EQ(making.ReadLine(), "");  // nothing: the made line comes once the file is whole
  EXPECT_EQ(making.Wait(), 128 + SIGINT);
  EXPECT_EQ(ReadFile(err_file_), "Interrupted by SIGINT\n");
  EXPECT_EQ(MadeFiles(dir_.Path()), std::vector<std::string>{});
  // While a run waits for its --start-at, with the file made.
  LiveCli waiting(MadeArguments({"--test-size", "64K", "--start-at",
                                 "@" + std::to_string(time(nullptr) + 3600)}),
                  err_file_);
  EXPECT_TRUE(std::regex_match(waiting.ReadLine(),
                               std::regex(MadeLinePattern(temp_path_, "64.00 KB") + "\n")));
  EXPECT_EQ(waiting.ReadLine().rfind("Starting at ", 0), 0u);
  waiting.Signal(SIGINT);
  EXPECT_EQ(waiting.Wait(), 128 + SIGINT);
  EXPECT_EQ(ReadFile(err_file_), "Interrupted by SIGINT\n");
  EXPECT_EQ(MadeFiles(dir_.Path()), std::vector<std::string>{});
}

// Nothing is made, nor written to standard output, when the drive lacks room for the file, a
// copy of it, and a tenth more.
TEST_F(CliMadeTestFileTest, ADriveWithoutRoomIsRefusedBeforeAnything) {
  const BinaryResult result = RunCliBinary(MadeArguments({"--test-size", "1000000000G"}));
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(std::regex_match(
      result.err,
      std::regex("Not enough free space in \"" + dir_.Path() +
                 "\" for the run: it needs 2\\.2E09 GB \\(a 1E09 GB test file, 1E09 GB written "
                 "beside it and 10% to spare\\), and [0-9.E]+ (GB|MB) is free\\.\n")))
      << result.err;
  EXPECT_EQ(MadeFiles(dir_.Path()), std::vector<std::string>{});
}

TEST_F(CliMadeTestFileTest, OnASmallDrive) {
  Tmpfs drive(dir_.File("drive"), "8m");
  if (!drive.Mounted()) GTEST_SKIP() << drive.Reason();
  const std::string folder = dir_.File("drive") + "/";

  // 4M, a copy of 4M and 0.8M to spare don't fit in 8M.
  const BinaryResult refused =
      RunCliBinary({"--temp-path", folder, "--test-size", "4M", "--raw-size", "1"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err,
            "Not enough free space in \"" + dir_.File("drive") + "\" for the run: it needs "
            "8.80 MB (a 4.00 MB test file, 4.00 MB written beside it and 10% to spare), and "
            "8.00 MB is free.\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir_.File("drive")));

  // 3M fit (the run's notes say that a memory drive's rates are the memory's); then the drive
  // fills up
  // under the run (another writer takes the rest), its copy fails, and the file goes all the same.
  LiveCli cli({"--temp-path", folder, "--test-size", "3M", "--raw-size", "1", "--passes", "2000",
               "--buffer-size", "1M"},
              err_file_);
  EXPECT_TRUE(std::regex_match(cli.ReadLine(), std::regex(MadeLinePattern(folder, "3.00 MB") + "\n")));
  cli.Signal(SIGSTOP);  // within the 4000 read passes, long before the copy
  {
    std::FILE* hog = std::fopen((folder + "hog").c_str(), "w");
    const std::string block(4096, 'h');
    while (std::fwrite(block.data(), 1, block.size(), hog) == block.size() && std::fflush(hog) == 0) {
    }
    std::fclose(hog);
  }
  cli.Signal(SIGCONT);
  std::string last;
  for (std::string line = cli.ReadLine(); !line.empty(); line = cli.ReadLine()) last = line;
  EXPECT_EQ(cli.Wait(), 1);
  EXPECT_EQ(last.rfind("AssignFile() read average: ", 0), 0u) << last;  // the copy went no further
  EXPECT_EQ(MadeFiles(folder), std::vector<std::string>{});
}

}  // namespace
}  // namespace korvex::test
