// korvex-cli as scripts use it: the real binary on real files, its standard output, standard
// error and exit code.
#ifndef _WIN32
#include <pty.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "platform/os/FaultEnv.h"
#include "platform/os/SystemCodes.h"
#include "platform/os/SystemError.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/TempDir.h"

namespace korvex::test {
namespace {

using CliTest = CliProcess;

// Checks the text report line by line. With three passes it has two header lines, six phases of
// three passes and an average, and one raw size line before the fifth phase: 2 + 24 + 1 = 27
// lines, then the summary. The line counts are ASSERTs because the lines are then reached by
// index.
TEST_F(CliTest, RunPrintsEveryPhaseAndExitsZero) {
  const BinaryResult result =
      RunCliBinary(Arguments({"--buffer-size", "4096", "--passes", "3", "--raw-size", "1"}));
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
  const auto lines = SplitLines(result.out);
  ASSERT_GE(lines.size(), 2u + 6 * 4 + 1) << result.out;
  // 100000 / 1024 = 97.656, shown with two decimals.
  EXPECT_EQ(lines[0], "Test File size: 97.66 KB");
  EXPECT_EQ(lines[1], "Buffer size: 4.00 KB");
  // Four phases of four lines follow the two header lines, so the raw write size stands at 2 + 4 *
  // 4 = 18.
  EXPECT_EQ(lines[18], "Write Test File size: 1024.00 KB");
  // The pattern is anchored only at the end, so the label in front is checked separately. The
  // minus sign is optional: a negative rate matches too.
  const std::regex figures(R"(\d\d+\.\d\d:\d\d\.\d\d \(-?\d+(\.\d+)?(E\d\d+)?MB/s\)$)");
  // The blank that ends each label matters: without it "TFileStream read" would also match the
  // start of a "TFileStream read-write" line.
  const char* labels[] = {"TFileStream read ",       "AssignFile() read ",
                          "TFileStream read-write ", "AssignFile() read-write ",
                          "TFileStream write ",      "AssignFile() write "};
  for (int phase = 0; phase < 6; ++phase) {
    // Phases 4 and 5 come after the raw size line and shift by one. Phase 4 starts at 2 + 16 + 1 =
    // 19, and its average is at 22.
    const std::size_t first = 2 + phase * 4 + (phase >= 4 ? 1 : 0);
    for (int pass = 1; pass <= 3; ++pass) {
      const std::string& line = lines[first + pass - 1];
      const std::string head = std::string(labels[phase]) + std::to_string(pass) + ": ";
      EXPECT_EQ(line.rfind(head, 0), 0u) << line;
      EXPECT_TRUE(std::regex_search(line, figures)) << line;
    }
    const std::string& average = lines[first + 3];
    EXPECT_EQ(average.rfind(std::string(labels[phase]) + "average: ", 0), 0u) << average;
  }
  // After the run's lines, one empty line and the summary: a row per phase whose mean is the
  // average line's rate, and the units.
  ASSERT_EQ(lines.size(), 27u + 1 + 1 + 6 + 1) << result.out;
  // The blank line is at 27, the heading at 28, the six rows at 29 to 34 and the units at 35.
  EXPECT_EQ(lines[27], "");
  EXPECT_EQ(lines[28].rfind("Phase ", 0), 0u) << lines[28];
  for (int phase = 0; phase < 6; ++phase) {
    const std::string& row = lines[29 + phase];
    const std::string name = std::string(labels[phase]);
    // An ASSERT, because the next step skips name.size() characters of this row and reads a number
    // from there.
    ASSERT_EQ(row.rfind(name, 0), 0u) << row;
    // strtod skips the padding after the name and stops behind the first number, so only the mean
    // is read.
    const double mean = std::strtod(row.c_str() + name.size(), nullptr);
    const std::string& average = lines[2 + phase * 4 + (phase >= 4 ? 1 : 0) + 3];
    // The rate follows the last opening parenthesis; searching from the end avoids the one in
    // "AssignFile()".
    const double shown = std::strtod(average.c_str() + average.rfind('(') + 1, nullptr);
    // Both figures are read back from printed text and may be rounded differently, so the allowed
    // gap grows with the rate: at 2000 MB/s it is 1 + 0.05 = 1.05.
    EXPECT_NEAR(mean, shown, 0.0005 * shown + 0.05) << row << " / " << average;
  }
  EXPECT_EQ(lines[35].rfind("MB = 1,000,000 bytes, MiB = 1,048,576", 0), 0u) << lines[35];
  EXPECT_FALSE(Exists(temp_path_ + "write_test.tmp"));
  EXPECT_EQ(ReadFile(test_file_), std::string(100000, 'k'));
}

// These count as failures of the run and not of the command line, hence exit code 1 instead of 64
// and no hint line. What was printed before the failure stays on standard output.
TEST_F(CliTest, FailuresPrintTheShownTextOnStandardErrorAndExitOne) {
  struct Case {
    std::vector<std::string> extra;
    std::string err;
    // The standard output lines before the failure, which show how far the run got. A bad raw size
    // stops it only after the first four phases: 2 + 4 * (2 passes + 1 average) = 14. Zero passes
    // still gets the two header lines out.
    std::size_t lines;
  } cases[] = {
      {{"--passes", "ten"}, "'ten' is not a valid integer value.\n", 0},
      {{"--passes", "5 "}, "'5 ' is not a valid integer value.\n", 0},
      {{"--passes", "-3"}, "Range check error.\n", 0},
      {{"--passes", "0"}, "Invalid floating point operation.\n", 2},
      {{"--buffer-size", "0"}, "Buffer size 0 is too small: every read and write needs at least 1 byte.\n", 0},
      {{"--raw-size", "x"}, "'x' is not a valid integer value.\n", 2 + 4 * 3},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = Arguments({"--passes", "2"});
    // The case's options come after "--passes 2", so the --passes cases give that option twice and
    // the later value must win.
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    const BinaryResult result = RunCliBinary(arguments);
    EXPECT_EQ(result.exit_code, 1) << c.err;
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(SplitLines(result.out).size(), c.lines) << c.err;
  }
}

TEST_F(CliTest, MissingTestFile) {
  const std::string missing = dir_.File("missing.bin");
  const BinaryResult result = RunCliBinary({"--test-file", missing, "--temp-path", temp_path_});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err,
            "Cannot open file \"" + missing + "\". " + SystemMessage(kNotFound) + ".\n");
  EXPECT_EQ(result.out, "Test File size: -1 Bytes\nBuffer size: 1.00 KB\n");
}

TEST_F(CliTest, BadOptionsGiveOneLineAndExit64) {
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"--test-file"}, "--test-file needs a value"},
      {{"--test-file", test_file_, "--bogus"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"--test-file", test_file_, "--no-write-test=1"}, "--no-write-test takes no value"},
      {{"--test-file", test_file_, "--test-size", "1M"},
       "--test-size is the size of the test file made without --test-file: leave one out"},
      {{"--test-size", "1.5G"}, "--test-size: 1.5G is not a size like 512K, 64M or 1G"},
      {{"--test-size=1P"}, "--test-size: 1P is not a size like 512K, 64M or 1G"},
      // Numbers past the largest size are refused, never wrapped to a small or negative one.
      {{"--test-size", "18446744073709551615"},
       "--test-size: 18446744073709551615 is not a size like 512K, 64M or 1G"},
      {{"--test-size", "9223372036854775808"},
       "--test-size: 9223372036854775808 is not a size like 512K, 64M or 1G"},
      {{"--test-size", "0"}, "--test-size: 0 is smaller than 1 byte, the smallest test file"},
      {{"--test-size", "0K"}, "--test-size: 0K is smaller than 1 byte, the smallest test file"},
      {{"--test-size", "4611686018427387904"},
       "--test-size: 4611686018427387904 is larger than 1048576T, the largest test file"},
      {{"--test-file", test_file_, "--buffer-size", "18014398509481984004K"},
       "--buffer-size: 18014398509481984004K is not a size from 1 byte to 2147483647"},
      {{"--test-file", test_file_, "--buffer-size", "2G"},
       "--buffer-size: 2G is not a size from 1 byte to 2147483647"},
      {{"--test-file", test_file_, "--buffer-size=1.5M"},
       "--buffer-size: 1.5M is not a size from 1 byte to 2147483647"},
      {{"--start-at", "tomorrow"},
       "--start-at takes @SECONDS or YYYY-MM-DDTHH:MM:SSZ, not tomorrow"},
      {{"--start-at", "2026-12-31T20:15:30"},
       "--start-at takes @SECONDS or YYYY-MM-DDTHH:MM:SSZ, not 2026-12-31T20:15:30"},
      {{"--start-at", "@9000000000"}, "--start-at @9000000000 is more than a day away"},
      {{"--start-at", "@99999999999"},
       "--start-at takes @SECONDS or YYYY-MM-DDTHH:MM:SSZ, not @99999999999"},
  };
  for (const auto& c : cases) {
    const BinaryResult result = RunCliBinary(c.arguments);
    EXPECT_EQ(result.exit_code, 64) << c.error;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "korvex-cli: " + c.error + "\nTry 'korvex-cli --help' for more information.\n");
  }
}

TEST_F(CliTest, HelpAndVersion) {
  const BinaryResult help = RunCliBinary({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out.rfind("usage: korvex-cli [--test-file PATH] [--test-size SIZE]", 0), 0u);
  EXPECT_EQ(help.err, "");
  const BinaryResult short_help = RunCliBinary({"-h"});
  EXPECT_EQ(short_help.exit_code, 0);
  EXPECT_EQ(short_help.out, help.out);
  // Help and version win over everything else on the line, even what would be refused.
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"--version"}, {"--test-size", "bad", "--version"}}) {
    // In the second case the bad --test-size comes first and must still give no error.
    const BinaryResult version = RunCliBinary(arguments);
    EXPECT_EQ(version.exit_code, 0);
    // KORVEX_VERSION is joined in as a string literal, so the expected text follows the version
    // the test is built with.
    EXPECT_EQ(version.out, "korvex-cli " KORVEX_VERSION "\n");
    EXPECT_EQ(version.err, "");
  }
}

// "--name=value" and "--name value" are the same, and a buffer size takes K, M or G.
TEST_F(CliTest, OptionFormsAndSizeSuffixes) {
  // 1M is shown as 1024.00 KB and 1G as 1024.00 MB, not as 1 of the next unit. $1000 is
  // hexadecimal for 4096. A suffix doesn't combine with the hex form, so $80G ends up at 1024 just
  // like 4KB.
  const struct {
    std::vector<std::string> arguments;
    const char* buffer_line;
  } cases[] = {
      {{"--buffer-size", "4096", "--passes", "1"}, "Buffer size: 4.00 KB"},
      {{"--buffer-size=4096", "--passes=1"}, "Buffer size: 4.00 KB"},
      {{"--buffer-size", "4K", "--passes", "1"}, "Buffer size: 4.00 KB"},
      {{"--buffer-size=1m", "--passes=1"}, "Buffer size: 1024.00 KB"},
      {{"--buffer-size=1G", "--passes=1"}, "Buffer size: 1024.00 MB"},
      // Any other text is the window box's: a hex pattern, and junk giving 1024.
      {{"--buffer-size", "$1000", "--passes", "1"}, "Buffer size: 4.00 KB"},
      {{"--buffer-size", "4KB", "--passes", "1"}, "Buffer size: 1.00 KB"},
      {{"--buffer-size", "$80G", "--passes", "1"}, "Buffer size: 1.00 KB"},
  };
  for (const auto& c : cases) {
    // Leaving out the write test and the summary fixes the output at six lines: two headers, then
    // one pass and one average for each of the two read phases.
    std::vector<std::string> arguments{"--test-file", test_file_, "--no-write-test", "--no-summary"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const BinaryResult result = RunCliBinary(arguments);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    const auto lines = SplitLines(result.out);
    ASSERT_EQ(lines.size(), 6u) << c.buffer_line;
    EXPECT_EQ(lines[1], c.buffer_line);
  }
}

TEST_F(CliTest, DefaultsAndVerbatimTexts) {
  // Defaults: passes 10, write test on, the temp file in $TMPDIR; "abc" as buffer size is 1024.
  const BinaryResult result =
      RunCliBinary({"--test-file", test_file_, "--buffer-size=abc", "--raw-size", "0", "--no-summary"},
                   {"TMPDIR=" + dir_.Path()});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const auto lines = SplitLines(result.out);
  // Ten passes and an average make 11 lines a phase, so 2 + 66 + 1 = 69 lines in all.
  ASSERT_EQ(lines.size(), 2u + 6 * 11 + 1);
  EXPECT_EQ(lines[1], "Buffer size: 1.00 KB");
  // The first average follows two headers and ten passes, at index 12.
  EXPECT_EQ(lines[12].rfind("TFileStream read average: ", 0), 0u);

  // Without the write test no temp file is needed, so a temp folder that doesn't exist must not
  // fail the run.
  const BinaryResult read_only = RunCliBinary({"--test-file", test_file_, "--no-write-test",
                                               "--passes", "1", "--temp-path", "/no/such/folder/",
                                               "--no-summary"});
  EXPECT_EQ(read_only.exit_code, 0) << read_only.err;
  EXPECT_EQ(SplitLines(read_only.out).size(), 6u);
}

// The run's "AssignFile(): IOError." end needs a block-file open that fails while the stream
// opens before it worked, which only an injected fault shows on demand: run in this process.
TEST_F(CliTest, BlockOpenFailureExitsTwo) {
  FaultEnv env;
  ScopedEnv scoped(env);
  env.FailNthOf(Call::Open, 2, ENOENT);  // the block-file read's open
  const BinaryResult result = RunCliHere(Arguments({"--passes", "1"}));
  EXPECT_EQ(result.exit_code, 2);
  const auto lines = SplitLines(result.out);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[4], "AssignFile(): IOError.");
}

#ifndef _WIN32  // a pseudo-terminal is POSIX
// The pass in progress, and the making of a test file, shown on a terminal; nothing of it on
// standard output, and nothing at all without a terminal (the other tests' empty standard error).
TEST_F(CliTest, ProgressGoesToAStandardErrorThatIsATerminal) {
  const struct {
    std::vector<std::string> arguments;
    std::size_t lines;
    std::vector<std::string> progress;
  } cases[] = {
      {Arguments({"--passes", "2", "--raw-size", "0", "--no-summary"}),
       2 + 6 * 3 + 1,
       {"\r\033[KTFileStream read pass 1 of 2...", "\r\033[KAssignFile() read pass 2 of 2...",
        "\r\033[KAssignFile() write pass 2 of 2..."}},
      {{"--temp-path", temp_path_, "--test-size", "9M", "--passes", "1", "--no-write-test",
        "--no-summary"},
       1 + 2 + 2 * 2,
       {"\r\033[KMaking the test file: 4.00 MB of 9.00 MB...",
        "\r\033[KMaking the test file: 9.00 MB of 9.00 MB...\r\033[K",
        "\r\033[KAssignFile() read pass 1 of 1..."}},
  };
  for (const auto& c : cases) {
    int terminal = -1;
    int child_side = -1;
    ASSERT_EQ(openpty(&terminal, &child_side, nullptr, nullptr, nullptr), 0);
    const BinaryResult result = RunCliBinary(c.arguments, {}, [&] {
      dup2(child_side, 2);
      close(terminal);
    });
    close(child_side);
    std::string shown;
    char chunk[4096];
    for (ssize_t got; (got = read(terminal, chunk, sizeof chunk)) > 0;) shown.append(chunk, got);
    close(terminal);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(SplitLines(result.out).size(), c.lines);  // standard output as without one
    for (const std::string& progress : c.progress) {
      EXPECT_NE(shown.find(progress), std::string::npos) << progress;
    }
    EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K");  // cleared at the end
  }
}
#endif

}  // namespace
}  // namespace korvex::test
