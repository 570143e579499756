// korvex-cli --sweep on a real file: one table row per power-of-two buffer size, the chart, and
// the command lines that must be refused.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "platform/os/SystemCodes.h"
#include "platform/os/SystemError.h"
#include "tests/cli/CliProcess.h"

namespace korvex::test {
namespace {

// Runs the command-line binary with --sweep and checks its exit code, standard output and standard
// error, plus the chart file where one is asked for. Successful sweeps are checked as a text table
// and as a JSON document, refused command lines by their exact message. The fixture gives its base
// one pass and a raw size of 1, and fills the 100000-byte test file with 's', so a changed file
// shows up in a plain comparison.
class CliSweepTest : public CliProcess {
 protected:
  CliSweepTest() : CliProcess({"--passes", "1", "--raw-size", "1"}, 100000, 's') {}
};

TEST_F(CliSweepTest, TablePrintsARowPerBufferSize) {
  const BinaryResult result = RunCliBinary(Arguments({"--sweep", "4K..16K"}));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const auto lines = SplitLines(result.out);
  // 4K, 8K and 16K give three rows, and the heading makes four lines.
  ASSERT_EQ(lines.size(), 4u) << result.out;
  EXPECT_EQ(lines[0], "Buffer size   AssignFile() read MB/s  AssignFile() write MB/s");
  const char* sizes[] = {"4.00 KB ", "8.00 KB ", "16.00 KB"};
  // The size column is 12 characters wide, and at least two spaces stand before each rate. An
  // exponent has no sign and two or more digits, as in 1.5E15, and a negative rate fails the
  // match.
  const std::regex rates(R"(^.{12}  +\d+(\.\d+)?(E\d\d+)?  +\d+(\.\d+)?(E\d\d+)?$)");
  for (int row = 0; row < 3; ++row) {
    // rfind with position 0 can match only at the start of the line, so this is a prefix test.
    EXPECT_EQ(lines[row + 1].rfind(sizes[row], 0), 0u) << lines[row + 1];
    EXPECT_TRUE(std::regex_search(lines[row + 1], rates)) << lines[row + 1];
    EXPECT_EQ(lines[row + 1].size(), lines[0].size()) << "columns line up";
  }
  EXPECT_FALSE(Exists(temp_path_ + "write_test.tmp"));
  EXPECT_EQ(ReadFile(test_file_), std::string(100000, 's'));

  // Without the write test the write column goes too, and a size below 1K is shown in whole bytes.
  const BinaryResult reads_only =
      RunCliBinary(Arguments({"--sweep", "512..1K", "--no-write-test"}));
  EXPECT_EQ(reads_only.exit_code, 0) << reads_only.err;
  const auto read_lines = SplitLines(reads_only.out);
  ASSERT_EQ(read_lines.size(), 3u);
  EXPECT_EQ(read_lines[0], "Buffer size   AssignFile() read MB/s");
  EXPECT_EQ(read_lines[1].rfind("512 Bytes ", 0), 0u);
}

TEST_F(CliSweepTest, AllMethodsWithAChartAndJson) {
  const std::string chart = dir_.File("sweep.svg");
  const BinaryResult result = RunCliBinary(
      Arguments({"--sweep", "1K..4K", "--all-methods", "--chart", chart, "--format", "json"}));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const auto document = nlohmann::json::parse(result.out);
  // Whole objects are compared, so a missing or extra key fails. The sizes are reported in bytes:
  // 1K as 1024, 4K as 4096.
  EXPECT_EQ(document["inputs"]["sweep"],
            nlohmann::json::parse(R"({"from": 1024, "to": 4096, "all_methods": true})"));
  const auto& phases = document["phases"];
  ASSERT_EQ(phases.size(), 3u * 4);
  const char* labels[] = {"TFileStream read", "AssignFile() read", "TFileStream write",
                          "AssignFile() write"};
  // The four labels run through for one size before the next size starts. For i = 6, 6 % 4 = 2 is
  // "TFileStream write" and 6 / 4 = 1 gives 1024 << 1 = 2048.
  for (std::size_t i = 0; i < phases.size(); ++i) {
    EXPECT_EQ(phases[i]["label"], labels[i % 4]);
    EXPECT_EQ(phases[i]["buffer_size"], 1024 << (i / 4));
    EXPECT_TRUE(phases[i].contains("average"));
  }
  const std::string svg = ReadFile(chart);
  EXPECT_EQ(Count(svg, "<rect class=\"bar\""), 3u * 4);
  EXPECT_EQ(Count(svg, "</svg>"), 1u);
}

// Known before the sweep, not after it: no size is measured for a chart that can't be made.
TEST_F(CliSweepTest, ChartThatCannotBeWrittenIsRefusedBeforeTheSweep) {
  const std::string chart = "/no/such/folder/c.svg";
  const BinaryResult result = RunCliBinary(Arguments({"--sweep", "4K..4K", "--chart", chart}));
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "Cannot create file \"" + AbsolutePath(chart) + "\". " +
                            SystemMessage(kPathNotFound) + ".\n");
  EXPECT_EQ(result.out, "");
}

// A chart replaces only a chart korvex-cli made, so a sweep can be run again with the same
// --chart; any other file at the name, the history and the temp file are refused before the
// sweep, and no temporary file is left beside the chart.
TEST_F(CliSweepTest, TheChartReplacesOnlyAChartKorvexMade) {
  const std::string notes = dir_.File("notes.txt");
  WriteFile(notes, "keep-me\n");
  const std::string chart = dir_.File("sweep.svg");
  const std::string other_svg =
      "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n<svg "
      "xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" height=\"530\">\n</svg>\n";
  const std::string drawing = dir_.File("drawing.svg");
  WriteFile(drawing, other_svg);
  for (const std::string& name : {notes, drawing}) {
    const BinaryResult refused = RunCliBinary(Arguments({"--sweep", "4K..4K", "--chart", name}));
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              "Cannot create file \"" + name + "\". It is a file that Korvex did not write.\n");
  }
  EXPECT_EQ(ReadFile(notes), "keep-me\n");
  EXPECT_EQ(ReadFile(drawing), other_svg);

  for (const char* sizes : {"4K..4K", "4K..8K"}) {
    const BinaryResult made = RunCliBinary(Arguments({"--sweep", sizes, "--chart", chart}));
    EXPECT_EQ(made.exit_code, 0) << made.err;
  }
  const std::string svg = ReadFile(chart);
  EXPECT_EQ(Count(svg, "</svg>"), 1u);
  EXPECT_EQ(Count(svg, "<rect class=\"bar\""), 4u);  // the second sweep's two sizes
  for (const std::string& name : Names(dir_.Path())) {
    EXPECT_EQ(name.find(".korvex-"), std::string::npos) << name;
  }

  const std::string both = dir_.File("both.out");
  const BinaryResult with_history =
      RunCliBinary(Arguments({"--sweep", "4K..4K", "--chart", both, "--history", both}));
  EXPECT_EQ(with_history.exit_code, 1);
  EXPECT_EQ(with_history.out, "");
  EXPECT_EQ(with_history.err, "Cannot create file \"" + both + "\". It is the history file \"" +
                                  both + "\", which runs add to.\n");
  EXPECT_FALSE(Exists(both));
  const std::string temp_file = temp_path_ + "write_test.tmp";
  const BinaryResult at_temp = RunCliBinary(Arguments({"--sweep", "4K..4K", "--chart", temp_file}));
  EXPECT_EQ(at_temp.exit_code, 1);
  EXPECT_EQ(at_temp.out, "");
  EXPECT_EQ(at_temp.err, "Cannot create file \"" + temp_file + "\". It is the temp file \"" +
                             temp_file + "\", which runs make and remove.\n");
}

TEST_F(CliSweepTest, BadValuesGiveTheUsageAndExit64) {
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"--sweep", "1000..64K"}, "--sweep: 1000 is not a power of two"},
      {{"--sweep", "0..4K"}, "--sweep: 0 is not a power of two"},
      {{"--sweep", "64K..4K"}, "--sweep: FROM (64K) is larger than TO (4K)"},
      {{"--sweep", "4K"}, "--sweep takes FROM..TO, such as 512..64M"},
      {{"--sweep", "4K..2G"}, "--sweep: 2G is larger than 1G, the largest buffer size"},
      {{"--sweep", "4KB..8K"}, "--sweep: 4KB is not a size like 512, 4K, 64K or 1M"},
      {{"--sweep", "-4..8"}, "--sweep: -4 is not a size like 512, 4K, 64K or 1M"},
      {{"--sweep", "18446744073709555712..18446744073709555712"},
       "--sweep: 18446744073709555712 is not a size like 512, 4K, 64K or 1M"},
      {{"--sweep", "4K..8K", "--buffer-size", "4096"},
       "--sweep gives the buffer sizes: leave out --buffer-size"},
      {{"--sweep", "4K..8K", "--chart="}, "--chart needs a file name"},
      {{"--chart", "c.svg"}, "--chart needs --sweep"},
      {{"--all-methods"}, "--all-methods needs --sweep"},
      {{"--format", "xml"}, "--format is text, json or csv, not xml"},
      {{"--uncached=yes"}, "--uncached takes no value"},
  };
  for (const auto& c : cases) {
    const BinaryResult result = RunCliBinary(Arguments(c.arguments));
    EXPECT_EQ(result.exit_code, 64) << c.error;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "korvex-cli: " + c.error + "\nTry 'korvex-cli --help' for more information.\n");
  }
  const BinaryResult help = RunCliBinary({"--help"});
  for (const char* option : {"--format text|json", "--uncached", "--sweep FROM..TO",
                             "--all-methods", "--chart FILE.svg"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace korvex::test
