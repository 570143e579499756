// korvex-cli --sustained and --surface as scripts run them: the text, JSON, CSV and chart of a
// small run, nothing left behind, a full drive and a failed write as clear failures with the
// series so far, a size that would fill the drive refused before anything is written, a
// surface read that writes nothing, and bad options.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "platform/os/FaultEnv.h"
#include "platform/os/FileName.h"
#include "platform/os/SystemCodes.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/Failures.h"

namespace korvex::test {
namespace {

using testing::HasSubstr;

// The whole text matches the POSIX extended regular expression, as testing::MatchesRegex has it on
// POSIX (GoogleTest's own on Windows knows no bracket expressions or groups).
MATCHER_P(MatchesRegex, pattern, "matches the regular expression " + std::string(pattern)) {
  // The extended grammar matters for the dot as well: there it matches a line feed, which it
  // doesn't in the default ECMAScript grammar. Patterns that end in ".*" rely on this to cover the
  // remaining lines of a report.
  return std::regex_match(std::string(arg), std::regex(pattern, std::regex::extended));
}

// The system's separator in a pattern, and a file system's name as the heading gives it (Windows:
// the volume's, "NTFS").
const std::string kSeparator = kPathSeparator == '/' ? "/" : "\\\\";
#ifdef _WIN32
constexpr const char* kFileSystemName = "[A-Z0-9]+";
#else
constexpr const char* kFileSystemName = "[a-z0-9.]+";
#endif

// Runs the sustained and surface tests on small amounts of data in a folder of their own, folder_.
// Charts, histories and other files of a test go into dir_ beside it, so an empty folder_ after a
// run means that the program removed its test file.
class CliSustained : public CliProcess {
 protected:
  // 8 MiB in 256K blocks, buffered (the temp folder may be tmpfs), nothing kept free.
  std::vector<std::string> Small(std::vector<std::string> more = {}) const {
    // 8 MiB in blocks of 256 KiB are 32 blocks, the number of strides and passes the tests below
    // expect. The very short slice is there so that such a quick run can yield slices at all.
    std::vector<std::string> arguments{"--sustained", "8M",      "--temp-path", folder_,
                                       "--block",     "256K",    "--buffered",  "--margin",
                                       "0",           "--slice", "0.001"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
  }
  std::string folder_ = dir_.File("work");

  void SetUp() override {
    // create_directory returns true only if it made the folder, so this also asserts that nothing
    // was there before and that the later checks of the folder's names start from none.
    ASSERT_TRUE(std::filesystem::create_directory(Utf8Path(folder_)));
    // Replaces the folder's permissions with full access for the owner and none for others,
    // whatever the umask was.
    std::filesystem::permissions(Utf8Path(folder_), std::filesystem::perms::owner_all);
  }
};

TEST_F(CliSustained, ReportsTheRunAndLeavesNothingBehind) {
  const std::string chart = dir_.File("s.svg");
  const BinaryResult result = RunCliBinary(Small({"--chart", chart}));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // The block size of 256K is 0.25 MiB, which one decimal shows as 0.2.
  EXPECT_THAT(result.out,
              MatchesRegex("Sustained: buffered I/O, 0\\.2 MiB blocks, Q1, 8\\.0 MiB written in "
                           ".*" + kSeparator + "work" + kSeparator + "korvex-sustained\\.bin \\(" +
                           kFileSystemName + "\\)\n"
                           "Written: 8\\.0 MiB in .*"));
  EXPECT_THAT(result.out, HasSubstr("\nVerified: 8.0 MiB, good 8.0 MiB\n"
                                    "Verdict: every byte read back as written\n"));
  EXPECT_TRUE(Names(folder_).empty());
  const std::string svg = ReadFile(chart);
  EXPECT_THAT(svg, HasSubstr("Write rate against GiB written"));
  EXPECT_THAT(svg, HasSubstr("Read surface"));
  std::size_t panels = 0;
  // Each search starts one character after the last hit, so the loop moves on and ends when no
  // further panel is found.
  for (auto at = svg.find("<g class=\"panel\">"); at != std::string::npos;
       at = svg.find("<g class=\"panel\">", at + 1)) {
    ++panels;
  }
  EXPECT_EQ(panels, 3u);
}

TEST_F(CliSustained, JsonCarriesTheSeriesAndTheFiguresAndCsvTheSlices) {
  const BinaryResult json_run = RunCliBinary(Small({"--format", "json"}));
  ASSERT_EQ(json_run.exit_code, 0) << json_run.err;
  const auto document = nlohmann::json::parse(json_run.out);
  EXPECT_EQ(document["inputs"]["size"], "8M");
  // When, where and how it ran, as every document says it, so the history can tell runs apart.
  const auto& metadata = document["metadata"];
  EXPECT_EQ(metadata["tool"], "korvex-cli");
  EXPECT_THAT(metadata["started"].get<std::string>(),
              MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z"));
  EXPECT_FALSE(metadata["host"].get<std::string>().empty());
  EXPECT_EQ(metadata["cache_mode"], "cached");
  EXPECT_EQ(metadata["temp_folder"]["path"], folder_);
  // Its file system's facts, null where the system doesn't tell them (wine).
  EXPECT_TRUE(metadata["temp_folder"].contains("file_system"));
  EXPECT_EQ(document["write"]["bytes"], 8 << 20);
  // One rate per stride: 8 MiB in 32 strides makes them 256 KiB each, the size of a block.
  EXPECT_EQ(document["write"]["strides"]["mb_per_s"].size(), 32u);
  EXPECT_TRUE(document["write"]["cliff"].contains("found"));
  EXPECT_EQ(document["verify"]["bytes_verified"], 8 << 20);
  EXPECT_EQ(document["surface"]["bytes"], 8 << 20);
  EXPECT_EQ(document["verify"]["good"], 8 << 20);
  EXPECT_EQ(document["verify"]["verdict"], "good");
  // -1 stands for "none", since 0 would be a real offset.
  EXPECT_EQ(document["verify"]["first_bad_offset"], -1);
  const BinaryResult csv = RunCliBinary(Small({"--format", "csv"}));
  ASSERT_EQ(csv.exit_code, 0) << csv.err;
  // The rows may be absent altogether, as a fast run can end before a slice does. The times must
  // begin with "0.", so a run whose slices reach one second would not match.
  EXPECT_THAT(csv.out, MatchesRegex("t,bytes,mb_per_s\n(0\\.[0-9]{3},[0-9]+,[0-9.]+\n)*"));
}

TEST_F(CliSustained, TheHistoryTakesEachRunAndCompareSetsTwoSideBySide) {
  const std::string history = dir_.File("runs.jsonl");
  for (int run = 0; run < 2; ++run) {
    const BinaryResult result = RunCliBinary(Small({"--history", history}));
    ASSERT_EQ(result.exit_code, 0) << result.err;
  }
  const auto lines = ReadFile(history);
  // Counts line feeds, so the second record must be ended as well as the first.
  ASSERT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2);
  const auto first = nlohmann::json::parse(lines.substr(0, lines.find('\n')));
  EXPECT_EQ(first["inputs"]["mode"], "sustained");
  EXPECT_EQ(first["phases"][0]["label"], "sustained write");
  // The 32 strides of the write are stored as the passes of a phase, which lets the compare
  // command treat a sustained run like any other.
  EXPECT_EQ(first["phases"][0]["passes"].size(), 32u);
  EXPECT_EQ(first["phases"][1]["label"], "sustained read");
  const BinaryResult compared = RunCliBinary({"compare", history + ":1", history + ":2"});
  EXPECT_EQ(compared.exit_code, 0) << compared.err;
  EXPECT_THAT(compared.out, HasSubstr("sustained write"));
  EXPECT_THAT(compared.out, HasSubstr("sustained read"));
}

TEST_F(CliSustained, AFailedWriteIsToldWithItsOffsetAndTheFileIsRemoved) {
  for (const int code : {kIoError, kDiskFull}) {
    // A new environment for each code, so the count of calls starts again. The fault is set in
    // this process, which is why the test uses RunCliHere: a separately started program would not
    // see it.
    FaultEnv env;
    const ScopedEnv scoped(env);
    // The fifth write fails after four blocks of 256 KiB, so the offset in the message is 4 *
    // 262144 = 1048576.
    env.FailNthOf(Call::QueuedWrite, 5, code);
    const BinaryResult result = RunCliHere(Small({"--format", "json"}));
    EXPECT_EQ(result.exit_code, 1);
    const auto document = nlohmann::json::parse(result.out);
    EXPECT_THAT(document["error"].get<std::string>(),
                MatchesRegex("Cannot write file \".*korvex-sustained.bin\" at offset 1048576\\. "
                             ".*"));
    EXPECT_EQ(document["write"]["failed_at"], 1 << 20);
    // What was written before the failure is still read back and checked: 1 MiB is good.
    EXPECT_EQ(document["verify"]["good"], 1 << 20);
    // The verdict speaks of the bytes that were written, so after an I/O error it is "good" while
    // the error text and the exit code tell of the failure. A full disk has a verdict of its own.
    EXPECT_EQ(document["verify"]["verdict"], code == kDiskFull ? "full early" : "good");
    EXPECT_TRUE(Names(folder_).empty());
  }
}

TEST_F(CliSustained, AFailedFlushAtTheEndIsToldAndTheFileRemoved) {
  FaultEnv env;
  const ScopedEnv scoped(env);
  env.FailNthOf(Call::Flush, 1, kIoError);
  const BinaryResult result = RunCliHere(Small({"--format", "json"}));
  EXPECT_EQ(result.exit_code, 1);
  // All the writes went through, so the message names the file but no offset: the closing quote is
  // followed directly by the full stop.
  EXPECT_THAT(nlohmann::json::parse(result.out)["error"].get<std::string>(),
              testing::AllOf(testing::StartsWith("Cannot write file \""),
                             HasSubstr("korvex-sustained.bin\". " +
                                       TextOf(kIoError, "Input/output error"))));
  EXPECT_TRUE(Names(folder_).empty());
}

TEST_F(CliSustained, AFileThatCannotBeRemovedIsToldAndATryMoreRemovesIt) {
  const std::string made = folder_ + kPathSeparator + "korvex-sustained.bin";
  // The order counts: the round with two failures leaves the file behind, so it has to come last
  // for the other to start with an empty folder.
  for (const int failing : {1, 2}) {
    SCOPED_TRACE(failing);
    FaultEnv env;
    const ScopedEnv scoped(env);
    // Makes the first `failing` removals fail. With 1, the second attempt succeeds; with 2, both
    // attempts fail and the user has to be told.
    for (int remove = 1; remove <= failing; ++remove) {
      env.FailNthOf(Call::Remove, remove, kAccessDenied);
    }
    const BinaryResult result = RunCliHere(Small());
    const std::string& err = result.err;
    if (failing == 1) {
      // The run's own removal failed; the one more try after it took the file away.
      EXPECT_EQ(result.exit_code, 0) << err;
      EXPECT_TRUE(Names(folder_).empty());
    } else {
      EXPECT_EQ(result.exit_code, 1);
      EXPECT_THAT(err, HasSubstr("korvex-cli: Cannot remove file \"" + made + "\". " +
                                 TextOf(kAccessDenied, "Permission denied") +
                                 ". It holds the test's data: remove it by hand.\n"));
      EXPECT_EQ(Names(folder_), std::vector<std::string>{"korvex-sustained.bin"});
    }
  }
}

TEST_F(CliSustained, WhatStoodAtTheFilesNameIsLeftAsItWas) {
  // A link the run refuses to replace: neither it nor what it names is touched afterwards.
  const std::string target = dir_.File("precious.txt");
  WriteFile(target, "precious");
  const std::string made = folder_ + "/korvex-sustained.bin";
  std::error_code error;
  // The overload with an error code doesn't throw, so a system that refuses symbolic links leads
  // to a skipped test and not a failed one.
  std::filesystem::create_symlink(Utf8Path(target), Utf8Path(made), error);
  if (error) GTEST_SKIP() << "no symbolic link can be made here: " << error.message();
  const BinaryResult result = RunCliBinary(Small());
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_THAT(result.err, HasSubstr("Cannot create file \"" + made + "\". It is a symbolic link"));
  // The run didn't create what stands at this name, so its clean-up must not even try to remove
  // it.
  EXPECT_THAT(result.err, testing::Not(HasSubstr("Cannot remove")));
  EXPECT_EQ(Names(folder_), std::vector<std::string>{"korvex-sustained.bin"});
  // Reading through the link shows both that it still leads to the target and that the target's
  // content is unchanged.
  EXPECT_EQ(ReadFile(made), "precious");
}

TEST_F(CliSustained, ASizeBeyondTheFreeSpaceIsRefusedBeforeAnythingIsWritten) {
  const BinaryResult result =
      RunCliBinary({"--sustained", "1000T", "--temp-path", folder_, "--buffered"});
  EXPECT_EQ(result.exit_code, 1);
  // 1000T is 1000 * 1024 * 1024 = 1048576000 MiB. The free and reserved amounts depend on the
  // machine, so the pattern accepts any number there.
  EXPECT_THAT(result.err, MatchesRegex("Cannot write 1048576000 MiB in \".*" + kSeparator +
                                       "work\": [0-9]+ MiB "
                                       "free and [0-9]+ MiB kept free\\. Use fill, a smaller "
                                       "size or another folder\\.?\n"));
  EXPECT_TRUE(Names(folder_).empty());
}

TEST_F(CliSustained, TheSurfaceOfAFileOnlyReadsIt) {
  const std::string file = dir_.File("data.bin");
  WriteFile(file, std::string(4 << 20, 'x'));
  const BinaryResult result =
      RunCliBinary({"--surface", file, "--buffered", "--block", "256K", "--format", "json"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto document = nlohmann::json::parse(result.out);
  EXPECT_EQ(document["surface"]["bytes"], 4 << 20);
  // The parts of the document that belong to writing are left out entirely, not given as empty or
  // zero.
  EXPECT_FALSE(document.contains("write"));
  EXPECT_FALSE(document.contains("verify"));
  // The content is compared in full, so a change of a single byte would show.
  EXPECT_EQ(ReadFile(file), std::string(4 << 20, 'x'));
}

TEST_F(CliSustained, BadOptionsAreRefusedWithTheirReason) {
  // Each case pairs a command line with the exact reason expected. Where another option follows
  // --sustained directly, the size is left out and the complaint must be about the other option.
  const struct {
    std::vector<std::string> arguments;
    const char* error;
  } cases[] = {
      {{"--sustained", "half"},
       "--sustained takes fill or a size of at least one block such as "
       "8G, not half"},
      {{"--sustained", "--block", "1000"}, "--block takes a multiple of 4K up to 64M, not 1000"},
      {{"--sustained", "--queue-depth", "0"},
       "--queue-depth takes a whole number from 1 to 256, "
       "not 0"},
      {{"--sustained", "--until-steady", "5:0.0001"},
       "--until-steady takes PCT[:SECONDS] such as 5:60, the window at least a slice, not "
       "5:0.0001"},
      {{"--surface", "x", "--keep-file"},
       "--keep-file is for the written test: leave it out "
       "with --surface"},
      {{"--sustained", "--slow-below", "2"},
       "--slow-below takes a fraction above 0 up to 1, "
       "not 2"},
  };
  for (const auto& c : cases) {
    const BinaryResult result = RunCliBinary(c.arguments);
    // 64 is the exit code for a wrong command line, as in the compare command, and differs from
    // the 1 of a run that failed.
    EXPECT_EQ(result.exit_code, 64);
    EXPECT_EQ(result.err, std::string("korvex-cli: ") + c.error +
                              "\nTry 'korvex-cli --sustained --help' for more information.\n");
  }
}

}  // namespace
}  // namespace korvex::test
