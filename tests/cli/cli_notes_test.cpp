// korvex-cli's notes and causes: on standard error before the run's first line and in the JSON
// document, only when their condition holds, so a run on a drive with its test file out of the
// page cache prints exactly the plain lines; the cause of a failed write on a line of its own;
// and the JSON document's metadata and per-pass cache figures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "engine/DataNotes.h"
#include "platform/files/PageCache.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/OnADrive.h"
#include "tests/support/Tmpfs.h"

namespace korvex::test {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Runs the korvex-cli binary on small files and compares its exit code, output and notes with what
// the state of the page cache and the file system calls for. The fixture's options keep the runs
// short and their line count fixed; tests add to them through Arguments(), while the tmpfs tests
// pass RunBinary a full list with paths on their own mount. A result keeps the notes apart from
// the rest of standard error, so err can be compared exactly even when notes were printed. Since
// notes depend on where the files lie and what is cached, tests set up that state or skip first.
class CliNotesTest : public CliProcess {
 protected:
  CliNotesTest()
      : CliProcess({"--buffer-size", "4096", "--passes", "2", "--raw-size", "1", "--no-summary"}) {}
};

TEST_F(CliNotesTest, NoConditionGivesThePlainLinesOnly) {
  SKIP_UNLESS_ON_A_DRIVE(dir_.Path());
  // The fixture has just written the file, so without this the run would print the cached note
  // that the next test expects.
  DropFromPageCache(test_file_);
  const BinaryResult result = RunCliBinary(Arguments({}));
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_THAT(result.notes, IsEmpty());
  EXPECT_EQ(result.err, "");
  const auto lines = SplitLines(result.out);
  // 2 + 18 + 1 = 21 lines; an assertion, because the indexing below needs them to exist.
  ASSERT_EQ(lines.size(), 2u + 6 * 3 + 1) << result.out;
  EXPECT_EQ(lines[0], "Test File size: 97.66 KB");
  EXPECT_EQ(lines[1], "Buffer size: 4.00 KB");
  EXPECT_EQ(lines[2].rfind("TFileStream read 1: ", 0), 0u);
}

TEST_F(CliNotesTest, ACachedTestFileIsNotedBeforeTheLinesWhichStayAsTheyAre) {
  SKIP_UNLESS_ON_A_DRIVE(dir_.Path());
  const BinaryResult result = RunCliBinary(Arguments({}));  // just written: in the cache
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_THAT(result.notes, ElementsAre(TestFileCachedNote(100)));
  EXPECT_EQ(SplitLines(result.out).size(), 2u + 6 * 3 + 1);
  EXPECT_EQ(SplitLines(result.out)[0], "Test File size: 97.66 KB");

  const BinaryResult as_json = RunCliBinary(Arguments({"--format", "json"}));
  const json document = json::parse(as_json.out);
  // json::array keeps the single note an array of one element, where plain braces could be taken
  // as the string itself.
  EXPECT_EQ(document["notes"], json::array({TestFileCachedNote(100)}));
  EXPECT_THAT(as_json.notes, ElementsAre(TestFileCachedNote(100)));
}

TEST_F(CliNotesTest, UncachedOnTmpfsSaysSoInsteadOfClaimingTheDrive) {
  const std::string mount = dir_.File("mem");
  Tmpfs fs(mount, "4m");
  if (!fs.Mounted()) GTEST_SKIP() << fs.Reason();
  const std::string test_file = mount + "/test.bin";
  WriteFile(test_file, std::string(65536, 't'));
  // Both the test file and the temp folder must lie on the tmpfs, so each of the two gets its
  // note, the test file's first.
  const BinaryResult result = RunBinary(
      KORVEX_CLI, dir_,
      {"--test-file", test_file, "--temp-path", mount + "/", "--passes", "1", "--raw-size", "1",
       "--uncached"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_THAT(result.notes, ElementsAre(UncachedTestFileNote(100, "tmpfs"),
                                        UncachedTempFileNote(mount, "tmpfs")));
  EXPECT_EQ(SplitLines(result.out)[0], "Test File size: 64.00 KB");  // no "Uncached: ..." line
}

TEST_F(CliNotesTest, AFullDrivesCauseInTheDocument) {
  const std::string mount = dir_.File("small");
  // 32 KiB holds eight 4096-byte buffers, fewer than the 97.66 KB test file fills, so writing runs
  // out of space while reading, from outside the mount, still works.
  Tmpfs fs(mount, "32k");
  if (!fs.Mounted()) GTEST_SKIP() << fs.Reason();
  const BinaryResult result = RunBinary(
      KORVEX_CLI, dir_,
      {"--test-file", test_file_, "--temp-path", mount + "/", "--buffer-size", "4096",
       "--passes", "1", "--raw-size", "1", "--format", "json"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "Stream write error.\nCause: No space left on device\n");
  const json document = json::parse(result.out);
  EXPECT_EQ(document["error"], "Stream write error.");
  EXPECT_EQ(document["cause"], "No space left on device");
  // Contains, not ElementsAre: the test file may earn a note of its own, depending on the cache
  // and the drive.
  EXPECT_THAT(result.notes, ::testing::Contains(TempFileInMemoryNote(mount, "tmpfs")));
}

TEST_F(CliNotesTest, DocumentGivesTheMetadataAndEachReadingPassesCacheFraction) {
  const BinaryResult result = RunCliBinary(Arguments({"--format", "json", "--uncached"}));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const json document = json::parse(result.out);
  const json& metadata = document["metadata"];
  EXPECT_EQ(metadata["tool"], "korvex-cli");
  EXPECT_EQ(metadata["cache_mode"], "uncached");
  EXPECT_FALSE(metadata["host"].get<std::string>().empty());
  EXPECT_EQ(metadata["kernel"].get<std::string>().rfind("Linux ", 0), 0u);
  // The processor as /proc/cpuinfo names it, and the logical processors this run may use.
  const std::string cpuinfo = ReadFile("/proc/cpuinfo");
  const std::size_t name = cpuinfo.find("model name\t: ");
  if (name != std::string::npos) {
    // 13 is the length of the key searched for: ten letters and a space make "model name", then
    // tab, colon and space.
    const std::size_t start = name + 13;
    EXPECT_EQ(metadata["cpu"]["model"], cpuinfo.substr(start, cpuinfo.find('\n', start) - start));
    EXPECT_GT(metadata["cpu"]["logical"].get<int>(), 0);
  }
  EXPECT_TRUE(std::regex_match(metadata["started"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
  EXPECT_EQ(metadata["test_file"]["path"], test_file_);
  EXPECT_EQ(metadata["temp_folder"]["path"], dir_.Path());
  const json& file_system = metadata["test_file"]["file_system"];
  EXPECT_FALSE(file_system["type"].get<std::string>().empty());
  EXPECT_GT(file_system["free_bytes"].get<std::int64_t>(), 0);
  EXPECT_TRUE(file_system.contains("device"));

  for (const json& phase : document["phases"]) {
    const std::string label = phase["label"];
    // "read-write" also contains "write", so the first test alone would count such a phase as not
    // reading.
    const bool reads_test_file = label.find("write") == std::string::npos ||
                                 label.find("read-write") != std::string::npos;
    for (const json& pass : phase["passes"]) {
      // A phase that only writes must lack the key altogether, not report 0.
      EXPECT_EQ(pass.contains("test_file_cached"), reads_test_file) << label;
      if (!reads_test_file) continue;
      const double cached = pass["test_file_cached"];
      EXPECT_GE(cached, 0);
      EXPECT_LE(cached, 1);
      // Dropping pages lowers the fraction only where a drive backs them; on tmpfs the pages are
      // the file.
      if (OnADrive(dir_.Path())) {
        EXPECT_LT(cached, 0.5) << label;  // dropped just before
      }
    }
  }
}

}  // namespace
}  // namespace korvex::test
