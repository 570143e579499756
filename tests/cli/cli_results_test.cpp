// What korvex-cli keeps of a run: the summary after a text run, the statistics in the document,
// CSV rows as Python's csv module reads them, a history that runs at once add to safely, and
// the comparison of two runs.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/os/SystemCodes.h"
#include "platform/os/SystemError.h"
#include "reports/CsvReport.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/Failures.h"

namespace korvex::test {
namespace {

using nlohmann::json;

// Runs korvex-cli with a small set of default options and checks its standard output, exit status
// and the files it leaves in dir_. Tests pass their own options through Arguments() and then count
// lines, rows or phases, so the figures they expect follow from the defaults in the constructor.
// Python() gives a second, independent reader for the CSV, and CompareTest below builds on this
// class to feed the compare command with made-up documents.
class CliResultsTest : public CliProcess {
 protected:
  // The counts in the tests rest on these values: six phases of two passes give 12 CSV rows, and
  // the CSV test looks for "4096" in its buffer size column. A test that needs another number of
  // passes names --passes again. Changing a default here means changing those counts too.
  CliResultsTest()
      : CliProcess({"--buffer-size", "4096", "--passes", "2", "--raw-size", "1"}, 100000, 'r') {}

  // Python 3 run on the script with the arguments; its standard output.
  BinaryResult Python(const std::string& script, const std::vector<std::string>& arguments) const {
    // With -c, Python takes the next argument as the program and puts the ones after it in
    // sys.argv from index 1, so the script has to come before the arguments.
    std::vector<std::string> all{"-c", script};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return RunBinary("/usr/bin/python3", dir_, all);
  }

};

// Reads a CSV file with the csv module and gives its rows as a JSON array of arrays.
constexpr const char* kCsvToJson =
    "import csv, json, sys\n"
    "with open(sys.argv[1], newline='') as f:\n"
    "    print(json.dumps(list(csv.reader(f, strict=True))))\n";

TEST_F(CliResultsTest, SummaryOfASinglePassAndItsAbsence) {
  // Without the write test two phases are left, and with one pass each phase prints two lines, the
  // pass and its average.
  const BinaryResult one = RunCliBinary(Arguments({"--passes", "1", "--no-write-test"}));
  EXPECT_EQ(one.exit_code, 0) << one.err;
  const auto lines = SplitLines(one.out);
  // Eleven lines: two of heading (0 and 1), two for each of the two phases (2 to 5), a blank one
  // (6), the summary's heading (7), its two rows (8 and 9) and a last line. The assertion stops
  // the test here, because the indexes used below would otherwise run past the end.
  ASSERT_EQ(lines.size(), 2u + 2 * 2 + 1 + 1 + 2 + 1) << one.out;
  EXPECT_EQ(lines[6], "");
  // One pass: median, min and max are its rate; no spread or interval; the warning "few".
  const std::regex single(R"(^[A-Za-z() ]+ +([\d.]+) +[\d.]+ +\1 +\1 +\1 +- +- +few$)");
  // The pattern captures the first rate and asks for that same text three more times through \1,
  // so a median, min or max that differs even in its last printed digit fails. The second number
  // is left free.
  for (const std::string& row : {lines[8], lines[9]}) {
    EXPECT_TRUE(std::regex_search(row, single)) << row;
  }
  const BinaryResult without = RunCliBinary(Arguments({"--no-summary"}));
  EXPECT_EQ(without.exit_code, 0);
  // Six phases print two pass lines and an average each, 18 lines, and three other lines make 21.
  EXPECT_EQ(SplitLines(without.out).size(), 2u + 6 * 3 + 1);
  // rfind with position 0 looks at the start of the string alone, so a result of 0 means "begins
  // with". The average of the last phase being the last line shows that no summary follows it.
  EXPECT_EQ(SplitLines(without.out).back().rfind("AssignFile() write average: ", 0), 0u);
}

TEST_F(CliResultsTest, DocumentHoldsTheStatisticsOfEveryPhase) {
  // Three passes, because a single one has no spread or interval, and its warning would be "few",
  // which the last check of the loop doesn't accept.
  const BinaryResult result = RunCliBinary(Arguments({"--passes", "3", "--format", "json"}));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const json document = json::parse(result.out);
  ASSERT_EQ(document["phases"].size(), 6u);
  for (const json& phase : document["phases"]) {
    const json& s = phase["statistics"];
    SCOPED_TRACE(s.dump());
    EXPECT_EQ(s["passes"], 3);
    // The mean and the phase's average are two figures for the same thing. The tolerance is
    // relative, a billionth of the mean, so it suits a slow disk as well as a fast cache: at 1000
    // MB/s it is 0.000001.
    EXPECT_NEAR(s["mean"].get<double>(), phase["average"]["mb_per_s"].get<double>(),
                1e-9 * s["mean"].get<double>());
    EXPECT_LE(s["min"].get<double>(), s["median"].get<double>());
    EXPECT_LE(s["median"].get<double>(), s["max"].get<double>());
    // Both bounds are compared strictly, so an interval of no width, with the mean on its own
    // bound, fails.
    EXPECT_LT(s["interval_95"][0].get<double>(), s["mean"].get<double>());
    EXPECT_GT(s["interval_95"][1].get<double>(), s["mean"].get<double>());
    // Real timings decide whether a run is noisy, so the test accepts both outcomes and rules out
    // any other warning.
    EXPECT_TRUE(s["warning"].is_null() || s["warning"] == "noisy");
  }
}

TEST_F(CliResultsTest, CsvIsOneRowPerPassAsPythonReadsIt) {
#ifdef _WIN32
  // GTEST_SKIP returns from the test body, so on Windows the rest is compiled but not run.
  GTEST_SKIP() << "the check runs the host's python3";
#endif
  const BinaryResult result = RunCliBinary(Arguments({"--format", "csv"}));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // The output goes through a file because the script opens the path in its first argument. It
  // opens it with newline='', which leaves line ends to the csv module, and reads in strict mode,
  // where malformed CSV raises an error and so gives a nonzero exit code.
  WriteFile(dir_.File("run.csv"), result.out);
  const BinaryResult parsed = Python(kCsvToJson, {dir_.File("run.csv")});
  ASSERT_EQ(parsed.exit_code, 0) << parsed.err;
  const json rows = json::parse(parsed.out);
  // One heading row and two passes for each of the six phases, 13 rows.
  ASSERT_EQ(rows.size(), 1u + 6 * 2);
  EXPECT_EQ(rows[0], json::parse(R"(["phase", "buffer_size", "pass", "bytes", "nanoseconds",
                                     "mb_per_s", "mib_per_s"])"));
  const char* labels[] = {"TFileStream read",        "AssignFile() read", "TFileStream read-write",
                          "AssignFile() read-write", "TFileStream write", "AssignFile() write"};
  // Starts at 1 to step over the heading, which is why the sums below use i - 1.
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const json& row = rows[i];
    SCOPED_TRACE(row.dump());
    ASSERT_EQ(row.size(), 7u);
    // Two rows in a row share a label: rows 1 and 2 give index 0, rows 3 and 4 index 1, and row 12
    // index 5, the last label.
    EXPECT_EQ(row[0], labels[(i - 1) / 2]);
    EXPECT_EQ(row[1], "4096");
    // The pass number starts again at 1 with each phase: row 3 gives 2 % 2 + 1 = 1 and row 4 gives
    // 3 % 2 + 1 = 2. The csv module gives fields as text, hence the comparison with a string.
    EXPECT_EQ(row[2], std::to_string((i - 1) % 2 + 1));
    const double bytes = std::stod(row[3].get<std::string>());
    const double seconds = std::stod(row[4].get<std::string>()) / 1e9;
    // Both rates are worked out again from the row's own bytes and time. For example, 100000 bytes
    // in 50000 ns are 2000 MB/s and about 1907.35 MiB/s. The tolerance of one part in a million
    // leaves room for rounding in the printed figures.
    EXPECT_NEAR(std::stod(row[5].get<std::string>()), bytes / seconds / 1e6,
                1e-6 * bytes / seconds / 1e6);
    EXPECT_NEAR(std::stod(row[6].get<std::string>()), bytes / seconds / 1048576,
                1e-6 * bytes / seconds / 1048576);
  }
}

// The rows streamed as the passes end are the run's document's passes, figure for figure.
TEST_F(CliResultsTest, StreamedCsvIsTheDocumentsPasses) {
  const std::string history = dir_.File("h.jsonl");
  // One run has to give both the CSV and the document: the timings of two runs would differ, and
  // the texts are compared exactly.
  const BinaryResult result = RunCliBinary(Arguments({"--format", "csv", "--history", history}));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // The whole file parses as one document because a single run has added a single line to it.
  const json document = json::parse(ReadFile(history));
  std::string expected = "phase,buffer_size,pass,bytes,nanoseconds,mb_per_s,mib_per_s\r\n";
  for (const json& phase : document["phases"]) {
    for (const json& pass : phase["passes"]) {
      // The label is taken as a plain string, since dump() would put it in JSON quotes. The
      // numbers do go through dump(), so the CSV must print a rate with the same digits as the
      // JSON does, not merely a value close to it.
      expected += phase["label"].get<std::string>() + "," + phase["buffer_size"].dump() + "," +
                  pass["pass"].dump() + "," + pass["bytes"].dump() + "," +
                  pass["nanoseconds"].dump() + "," + pass["mb_per_s"].dump() + "," +
                  pass["mib_per_s"].dump() + "\r\n";
    }
  }
  // An exact comparison, which also fixes the order of the rows, the CR LF after each one and that
  // nothing follows the last.
  EXPECT_EQ(result.out, expected);
}

// A history whose last line was cut short (a writer killed midway) keeps that line as it is, and
// the next record starts a line of its own, so it can be compared; a whole history gets no blank
// line.
TEST_F(CliResultsTest, ARecordAfterACutLineStartsALineOfItsOwn) {
  const std::string history = dir_.File("h.jsonl");
  // There is no line feed at the end, which is what marks the line as cut short.
  WriteFile(history, "{\"partial\": tru");
  // Two runs for the two cases: the first finds a file that doesn't end in a line feed and must
  // add one, the second finds a file that does and must not.
  for (int run = 0; run < 2; ++run) {
    const BinaryResult result =
        RunCliBinary(Arguments({"--no-write-test", "--no-summary", "--history", history}));
    ASSERT_EQ(result.exit_code, 0) << result.err;
  }
  const std::string text = ReadFile(history);
  // The cut text must stand unchanged at the start, followed by one line feed and the brace that
  // opens the first record.
  EXPECT_EQ(text.rfind("{\"partial\": tru\n{", 0), 0u) << text.substr(0, 40);
  const std::vector<std::string> lines = SplitLines(text);
  // The cut line and two records. A blank line put in by the second run would make it four.
  ASSERT_EQ(lines.size(), 3u);
  for (const std::size_t i : {1u, 2u}) EXPECT_TRUE(json::parse(lines[i]).is_object()) << i;
  const BinaryResult compared = RunCliBinary({"compare", history + ":-1", history + ":2"});
  EXPECT_EQ(compared.exit_code, 0) << compared.err;
}

// Fields that need quoting come back from the csv module as they were.
TEST_F(CliResultsTest, CsvQuotingRoundTripsThroughPython) {
#ifdef _WIN32
  GTEST_SKIP() << "the check runs the host's python3";
#endif
  // One label for each case: nothing to quote, a comma, quotes, a line feed, a carriage return and
  // an empty field.
  const std::vector<std::string> labels = {"plain",      "a, b",     "say \"hi\"",
                                           "two\nlines", "cr\rhere", ""};
  RunResults results;
  for (const std::string& label : labels) {
    // The rates are 0.5 and 0.25 although one byte in 2 ns would be 500 MB/s, so the check further
    // down also shows that the writer prints the rates it is given. Both have an exact binary form
    // and a short text.
    results.phases.push_back({label, 512, {{1, 1, 2, 0.5, 0.25, std::nullopt}}, std::nullopt});
  }
  // A field with a comma is wrapped in quotes, and in the next check the quotes inside a field are
  // doubled as well.
  EXPECT_EQ(CsvField("a, b"), "\"a, b\"");
  EXPECT_EQ(CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
  WriteFile(dir_.File("odd.csv"), CsvText(results));
  const BinaryResult parsed = Python(kCsvToJson, {dir_.File("odd.csv")});
  ASSERT_EQ(parsed.exit_code, 0) << parsed.err;
  const json rows = json::parse(parsed.out);
  // The line feed inside the quoted label must not start a new row, so the count follows the
  // labels and not the lines of the file.
  ASSERT_EQ(rows.size(), 1 + labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(rows[i + 1], json::array({labels[i], "512", "1", "1", "2", "0.5", "0.25"}));
  }
}

// Two runs at once (each with a test file and temp folder of its own, as a run holds both
// unshared) add to one history: both lines are whole documents.
TEST_F(CliResultsTest, TwoRunsAtOnceEachAddOneWholeLine) {
  const std::string history = dir_.File("history.jsonl");
  // A line that is there beforehand shows whether a run adds to the history or writes it anew.
  WriteFile(history, "{\"kept\": true}\n");
  TempDir dir_a, dir_b;
  BinaryResult a{}, b{};
  // Writes a test file into the given folder and returns options that name that file and folder.
  // The full list is built here because the two runs may share nothing but the history.
  const auto arguments = [&](const TempDir& dir) {
    WriteFile(dir.File("test.bin"), std::string(100000, 'h'));
    return std::vector<std::string>{
        "--test-file", dir.File("test.bin"), "--temp-path", dir.Path() + "/", "--passes",
        "3",           "--raw-size",         "1",           "--history",      history,
        "--no-summary"};
  };
  // Both lists, and the files they name, are ready before a thread starts, so the threads do
  // nothing but run the program.
  const auto arguments_a = arguments(dir_a);
  const auto arguments_b = arguments(dir_b);
  // Each thread writes to its own result, and the results are read after both joins, so they need
  // no lock.
  std::thread first([&] { a = RunBinary(KORVEX_CLI, dir_a, arguments_a); });
  std::thread second([&] { b = RunBinary(KORVEX_CLI, dir_b, arguments_b); });
  first.join();
  second.join();
  EXPECT_EQ(a.exit_code, 0) << a.err;
  EXPECT_EQ(b.exit_code, 0) << b.err;
  const auto lines = SplitLines(ReadFile(history));
  // The line that was there and one from each run. Two records run together, or one split in two,
  // would change the count or fail to parse below.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "{\"kept\": true}");
  // Either run may finish first, so the two lines get the same checks and nothing is said about
  // their order.
  for (const std::string& line : {lines[1], lines[2]}) {
    const json document = json::parse(line);
    EXPECT_EQ(document["phases"].size(), 6u);
    // The inputs keep an option's value as the text that was typed, hence "3" and not 3.
    EXPECT_EQ(document["inputs"]["passes"], "3");
  }
}

// The user's data folder as each system names it.
#ifdef _WIN32
constexpr const char* kDataFolderVariable = "LOCALAPPDATA=";
#else
// The equals sign is part of the constant, so a test appends a path and has a complete NAME=value
// entry.
constexpr const char* kDataFolderVariable = "XDG_DATA_HOME=";
#endif

TEST_F(CliResultsTest, HistoryAloneGoesIntoTheUsersDataFolder) {
  // Another option follows --history directly, so it has no file name and the program must choose
  // the place itself.
  const std::vector<std::string> arguments = Arguments({"--history", "--no-write-test"});
  const BinaryResult result =
      RunCliBinary(arguments, {kDataFolderVariable + dir_.File("data")});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // The test makes neither the data folder nor the korvex folder in it, so the run has to create
  // them.
  const auto lines = SplitLines(ReadFile(dir_.File("data/korvex/history.jsonl")));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(json::parse(lines[0])["phases"].size(), 2u);

  // A history that can't be written fails a run that went well, after its output.
  WriteFile(dir_.File("blocker"), "");
  // The blocker is a plain file, so no folder can be made at its path and the history has nowhere
  // to go.
  const BinaryResult blocked = RunCliBinary(Arguments(
      {"--no-write-test", "--history", dir_.File("blocker/h.jsonl")}));
  EXPECT_EQ(blocked.exit_code, 1);
  EXPECT_EQ(blocked.err, "Cannot create folder \"" + dir_.File("blocker") + "\". " +
                             TextOf(kNotFolder, "Not a directory") + ".\n");
  // The last line of the normal output is still there: the failed history changes the exit code
  // but takes nothing from the report.
  EXPECT_EQ(SplitLines(blocked.out).back().rfind("MB = ", 0), 0u);
}

// A history named in folders that don't exist yet, with the system's own separators, goes there:
// the folders are made.
TEST_F(CliResultsTest, HistoryInFoldersNotYetMadeMakesThem) {
  const std::string history = dir_.File("new/sub/h.jsonl");  // the system's separators
  const BinaryResult result = RunCliBinary(Arguments({"--no-write-test", "--history", history}));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // Neither new nor sub exists beforehand. One line in the file means that the record was written,
  // not just that the folders were made.
  EXPECT_EQ(SplitLines(ReadFile(history)).size(), 1u);
}

// A document of one phase per (label, buffer size, rates), with the inputs given.
json Synthetic(const json& inputs,
               const std::vector<std::tuple<std::string, int, std::vector<double>>>& phases) {
  json document = {{"inputs", inputs}, {"phases", json::array()}};
  for (const auto& [label, buffer_size, rates] : phases) {
    // Set to an empty array at the start, so that a phase without rates has [] as its passes and
    // not null.
    json passes = json::array();
    for (std::size_t i = 0; i < rates.size(); ++i) {
      // Bytes and nanoseconds are fixed fillers that don't agree with the rates; the comparison
      // tests rest on mb_per_s. Passes count from 1, and the MiB rate follows from the MB rate:
      // 100 MB/s is about 95.37 MiB/s.
      passes.push_back({{"pass", i + 1},
                        {"bytes", 1000000},
                        {"nanoseconds", 1},
                        {"mb_per_s", rates[i]},
                        {"mib_per_s", rates[i] / 1.048576}});
    }
    document["phases"].push_back(
        {{"label", label}, {"buffer_size", buffer_size}, {"passes", passes}});
  }
  return document;
}

// Tests of the compare command on documents made by Synthetic() or written out by hand. No
// measuring is involved, so means, intervals and verdicts are known beforehand and the output can
// be checked to the character.
class CompareTest : public CliResultsTest {
 protected:
  // Writes the document indented over many lines, unlike a history with its one line per record,
  // so a path given without a line number must be read as one whole document. The path is returned
  // so that it can go straight into the arguments.
  std::string Save(const std::string& name, const json& document) const {
    WriteFile(dir_.File(name), document.dump(2));
    return dir_.File(name);
  }
};

TEST_F(CompareTest, ClearDifferenceAndNone) {
  const json inputs = {{"test_file", "/t"}, {"buffer_size", "4096"}, {"uncached", false}};
  // A copy with one value changed, so the list of differences should hold one entry from the
  // inputs.
  json uncached_inputs = inputs;
  uncached_inputs["uncached"] = true;
  // The means are 100 and 50 MB/s here and 200 and 50 in B, which gives ratios of 2.000 and 1.000.
  // The second interval, 0.918 to 1.085, contains 1, which goes with "no significant difference".
  const std::string a =
      Save("a.json", Synthetic(inputs, {{"TFileStream read", 4096, {100, 102, 98, 101, 99}},
                                        {"AssignFile() read", 4096, {50, 51, 49}}}));
  json b_document =
      Synthetic(uncached_inputs, {{"TFileStream read", 4096, {200, 203, 197, 201, 199}},
                                  {"AssignFile() read", 4096, {50, 52, 48}}});
  // Only B has metadata, so the output must show "(none)" on A's side.
  b_document["metadata"] = {{"device", "sda"}, {"file_system", "ext4"}};
  const std::string b = Save("b.json", b_document);
  const BinaryResult result = RunCliBinary({"compare", a, b});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            "A: " + a + "\nB: " + b +
                "\n\n"
                "Phase              Buffer   A MB/s  B MB/s    B/A  95% interval  B against A\n"
                "TFileStream read   4.00 KB   100.0   200.0  2.000  1.960..2.041  faster\n"
                "AssignFile() read  4.00 KB    50.0    50.0  1.000  0.918..1.085  no significant "
                "difference\n"
                "Means of the pass rates; B/A's interval by Fieller, the verdict by Welch's test, "
                "both at 95%\n"
                "\n"
                "Differences (A | B):\n"
                "  inputs.uncached: false | true\n"
                "  metadata.device: (none) | \"sda\"\n"
                "  metadata.file_system: (none) | \"ext4\"\n");

  // B against itself: nothing differs.
  const BinaryResult same = RunCliBinary({"compare", b, b});
  EXPECT_EQ(same.exit_code, 0);
  EXPECT_EQ(Count(same.out, "no significant difference"), 2u);
  EXPECT_NE(same.out.find("\nNo differences in inputs or metadata.\n"), std::string::npos);
  // A slower B is still exit status 0.
  const BinaryResult reverse = RunCliBinary({"compare", b, a});
  EXPECT_EQ(reverse.exit_code, 0);
  // Swapping the runs inverts the ratio and its interval: 1/2.041 is 0.490 and 1/1.960 is 0.510,
  // so the bounds also change places.
  EXPECT_NE(reverse.out.find("0.500  0.490..0.510  slower\n"), std::string::npos) << reverse.out;
}

// A sustained run's document as the sustained test writes it, its write in 1 MiB strides: a cliff
// `before` strides in, or none when `before` is 0, and a verdict.
json SustainedRun(const std::vector<double>& strides, std::size_t before, const json& verify) {
  // The strides must hold more than `before` entries, because strides[before] is read below in
  // both cases.
  constexpr std::int64_t kMiB = 1 << 20;
  const json inputs = {{"mode", "sustained"}, {"block_size", kMiB}};
  json document = Synthetic(inputs, {{"sustained write", kMiB, strides}});
  // With `before` at 8 the cliff is at 8388608 bytes. With 0 it is at 0, so the last segment added
  // below then covers the whole run and no special case is needed.
  const auto at = static_cast<std::int64_t>(before) * kMiB;
  const auto end = static_cast<std::int64_t>(strides.size()) * kMiB;
  json cliff = {{"found", before > 0}};
  json segments = json::array();
  if (before > 0) {
    // The interval is fixed at 39 to 41, so it fits a rate of 40 after the cliff. A test with
    // another rate would need another interval.
    cliff.update({{"offset", at},
                  {"seconds", 0.08},
                  {"fast_mb_per_s", strides[0]},
                  {"after_mb_per_s", strides[before]},
                  {"after_interval", {39.0, 41.0}}});
    segments.push_back({{"from", 0}, {"to", at}, {"mb_per_s", strides[0]}});
  }
  // The level after the cliff, or of the whole run without one, is the first stride there, give or
  // take 1: a stride of 40 gives 39 to 41.
  segments.push_back({{"from", at}, {"to", end}, {"mb_per_s", strides[before]},
                      {"interval", {strides[before] - 1, strides[before] + 1}}});
  document["write"] = {{"strides", {{"bytes", kMiB}, {"mb_per_s", strides}}},
                       {"segments", segments},
                       {"cliff", cliff}};
  document["verify"] = verify;
  return document;
}

TEST_F(CompareTest, SustainedRunsSetTheirCliffsSteadyRatesAndVerdictsSideBySide) {
  std::vector<double> cliff(8, 100.0);
  // These eight rates have a mean of 40. Together with the eight fast strides they make 16 MiB,
  // the amount the verdict says was verified.
  for (const double rate : {40, 41, 39, 40, 40, 41, 39, 40}) cliff.push_back(rate);
  const std::string a = Save(
      "a.json", SustainedRun(cliff, 8,
                             {{"verdict", "good"}, {"bytes_verified", 16 << 20},
                              {"real_capacity", -1}}));
  std::vector<double> held;
  // The mean is 50.5, while the segment's rate is the first stride, 50. The expected B/A is
  // therefore 50.5 / 40 = 1.2625, shown as 1.262, and not the 1.25 that the two printed medians
  // would give.
  for (int i = 0; i < 16; ++i) held.push_back(i % 2 == 0 ? 50 : 51);
  const std::string b = Save(
      "b.json", SustainedRun(held, 0,
                             {{"verdict", "wrap"}, {"bytes_verified", 16 << 20},
                              {"real_capacity", 4 << 20}}));
  const BinaryResult result = RunCliBinary({"compare", a, b});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const std::string figures =
      "Sustained        A                        B                                         B/A  "
      "95% interval  B against A\n"
      "Fast phase MB/s  100.0                    no cliff                                    -  "
      "           -  -\n"
      "Cliff at         8.0 MiB, 0.08 s          no cliff                                    -  "
      "           -  -\n"
      "Steady MB/s      40.0 [39.0, 41.0]        50.0 [49.0, 51.0]                       1.262  "
      "1.243..1.283  faster\n"
      "Check            good, 16.0 MiB verified  wrap, 16.0 MiB verified, keeps 4.0 MiB      -  "
      "           -  -\n"
      "The fast phase lasts from the start to the cliff; steady: the level after the cliff (the\n"
      "first without one), its median [95% interval], B/A and the verdict from its strides\n\n";
  // The text on both sides pins the section's place, after the note under the phase table and
  // before the list of differences.
  EXPECT_NE(result.out.find("at 95%\n\n" + figures + "No differences in inputs or metadata.\n"),
            std::string::npos)
      << result.out;
  // Beside a run of another mode, the other's figures are "-".
  const std::string plain = Save(
      "plain.json", Synthetic({{"test_file", "/t"}}, {{"sustained write", 1 << 20, {1, 2, 3}}}));
  const BinaryResult one_side = RunCliBinary({"compare", a, plain});
  EXPECT_EQ(one_side.exit_code, 0) << one_side.err;
  EXPECT_NE(one_side.out.find(
                "Steady MB/s      40.0 [39.0, 41.0]        -    -             -  -\n"),
            std::string::npos)
      << one_side.out;
}

// A document from before the processor was recorded against one with it: unknown, not a
// difference; two different processors are one.
TEST_F(CompareTest, AProcessorOnOneSideOnlyIsNoDifference) {
  const json inputs = {{"test_file", "/t"}};
  const std::vector<std::tuple<std::string, int, std::vector<double>>> phases = {
      {"AssignFile() read", 4096, {1, 2, 3}}};
  const std::string old_run = Save("old.json", Synthetic(inputs, phases));
  json with_cpu = Synthetic(inputs, phases);
  with_cpu["metadata"] = {{"cpu", {{"model", "AMD EPYC"}, {"logical", 16}}}};
  const std::string new_run = Save("new.json", with_cpu);
  // The earlier documents are already saved as text, so changing the object here affects only the
  // third file.
  with_cpu["metadata"]["cpu"]["model"] = "Intel Xeon";
  const std::string other_run = Save("other.json", with_cpu);
  // Both orders, since the missing processor may be on either side.
  for (const auto& [a, b] : {std::pair{old_run, new_run}, {new_run, old_run}}) {
    const BinaryResult result = RunCliBinary({"compare", a, b});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.out.find("\nNo differences in inputs or metadata.\n"), std::string::npos)
        << result.out;
  }
  // The difference is named by its full path down to the model. The logical count is the same in
  // both and so isn't listed.
  EXPECT_NE(RunCliBinary({"compare", new_run, other_run})
                .out.find("Differences (A | B):\n  metadata.cpu.model: \"AMD EPYC\" | \"Intel Xeon\"\n"),
            std::string::npos);
}

TEST_F(CompareTest, RefusesDifferentBufferSizesUnlessForced) {
  const json inputs = {{"test_file", "/t"}};
  const std::string a = Save("a.json", Synthetic(inputs, {{"AssignFile() read", 4096, {1, 2, 3}}}));
  const std::string b =
      Save("b.json", Synthetic(inputs, {{"AssignFile() read", 1048576, {1, 2, 3}}}));
  // The label is the same in both runs, so the phases pair up and the buffer size is what stands
  // in the way. The refusal must leave standard output empty.
  const BinaryResult refused = RunCliBinary({"compare", a, b});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err,
            "korvex-cli compare: the buffer sizes differ (AssignFile() read: 4096 and 1048576); "
            "--force compares them anyway\n");
  const BinaryResult forced = RunCliBinary({"compare", "--force", a, b});
  EXPECT_EQ(forced.exit_code, 0) << forced.err;
  // When forced, the row shows both sizes: 1048576 / 1024 gives 1024.00 KB.
  EXPECT_NE(forced.out.find("AssignFile() read  4.00 KB | 1024.00 KB"), std::string::npos)
      << forced.out;
}

TEST_F(CompareTest, HistoryLinesByNumberAndBadRuns) {
  const std::string history = dir_.File("h.jsonl");
  const json inputs = {{"passes", "3"}};
  std::string lines;
  for (const double rate : {10.0, 20.0, 30.0}) {
    lines +=
        Synthetic(inputs, {{"TFileStream write", 512, {rate, rate + 1, rate - 1}}}).dump() + "\n";
  }
  WriteFile(history, lines);
  const BinaryResult result = RunCliBinary({"compare", history + ":1", history + ":-1"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find("   10.0    30.0  3.000"), std::string::npos) << result.out;

  WriteFile(dir_.File("text.txt"), "no json here");
  const struct {
    std::vector<std::string> arguments;
    int exit_code;
    std::string err;
  } table[] = {
      {{"compare", history, history + ":2"},
       1,
       "korvex-cli compare: " + history + " holds more than one document: name one line as " +
           history + ":N\n"},
      {{"compare", history + ":4", history + ":2"},
       1,
       "korvex-cli compare: " + history + " has no line 4 (it holds 3)\n"},
      {{"compare", history + ":0", history + ":2"},
       1,
       "korvex-cli compare: " + history + " has no line 0 (it holds 3)\n"},
      {{"compare", dir_.File("text.txt"), history + ":2"},
       1,
       "korvex-cli compare: " + dir_.File("text.txt") + " is not a korvex-cli JSON document\n"},
      {{"compare", dir_.File("none.json"), history + ":2"},
       1,
       "korvex-cli compare: Cannot open file \"" + dir_.File("none.json") +
           "\". " + SystemMessage(kNotFound) + ".\n"},
      {{"compare", history + ":1"},
       64,
       "korvex-cli compare: two runs are needed, A and B\nusage: korvex-cli compare A B "
       "[--force]\n"},
      {{"compare", "--fast", history + ":1", history + ":2"},
       64,
       "korvex-cli compare: unknown option --fast\nusage: korvex-cli compare A B [--force]\n"},
  };
  for (const auto& row : table) {
    const BinaryResult bad = RunCliBinary(row.arguments);
    EXPECT_EQ(bad.exit_code, row.exit_code) << row.err;
    EXPECT_EQ(bad.err, row.err);
    EXPECT_EQ(bad.out, "");
  }
}

// A document that isn't one korvex-cli writes is refused in Korvex's words, naming the file and
// what is wrong, whichever side it is on; a rate below zero is no rate.
TEST_F(CompareTest, MalformedRunsAreRefusedInKorvexsOwnWords) {
  const std::string good =
      Save("good.json", Synthetic({}, {{"AssignFile() read", 4096, {1.6, 1.8, 1.7}}}));
  // Opens a document and its first phase up to the passes. The cases that use it add the rest and
  // close the brackets themselves.
  const std::string phase_start = R"({"phases":[{"label":"AssignFile() read","buffer_size":4096,)";
  // The fault is the part of the message after the file's name. Phases and passes are numbered
  // from 1 by their place in the list: the case with -1.8 has no "pass" keys and is still told as
  // pass 2.
  const struct {
    std::string document;
    std::string fault;
  } table[] = {
      {phase_start + R"("passes":[{"pass":1,"mb_per_s":null}]}]})",
       "phase 1, pass 1 has no \"mb_per_s\" number"},
      {phase_start + R"("passes":[{"pass":1}]}]})", "phase 1, pass 1 has no \"mb_per_s\" number"},
      {phase_start + R"("passes":[7]}]})", "phase 1, pass 1 has no \"mb_per_s\" number"},
      {phase_start + R"("passes":[{"mb_per_s":"fast"}]}]})",
       "phase 1, pass 1 has no \"mb_per_s\" number"},
      {phase_start + R"("passes":[{"mb_per_s":1.6},{"mb_per_s":-1.8}]}]})",
       "phase 1, pass 2 has \"mb_per_s\" -1.8, below 0"},
      {phase_start + R"("passes":"many"}]})", "phase 1 has no \"passes\" list"},
      {phase_start + "\"passes\":[]},[1,2]]}", "phase 2 is not an object"},
      {R"({"phases":[{"buffer_size":4096,"passes":[]}]})", "phase 1 has no \"label\" text"},
      {R"({"phases":[{"label":7,"buffer_size":4096,"passes":[]}]})",
       "phase 1 has no \"label\" text"},
      {R"({"phases":[{"label":"AssignFile() read","passes":[]}]})",
       "phase 1 has no \"buffer_size\" whole number above 0"},
      {R"({"phases":[{"label":"AssignFile() read","buffer_size":"4K","passes":[]}]})",
       "phase 1 has no \"buffer_size\" whole number above 0"},
      {R"({"phases":[{"label":"AssignFile() read","buffer_size":-4096,"passes":[]}]})",
       "phase 1 has no \"buffer_size\" whole number above 0"},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.document);
    const std::string bad = dir_.File("bad.json");
    WriteFile(bad, row.document);
    const std::string err =
        "korvex-cli compare: " + bad + " is not a korvex-cli JSON document: " + row.fault + "\n";
    for (const auto& [a, b] : {std::pair{bad, good}, std::pair{good, bad}}) {
      // With --force a difference in buffer size can't be the reason for the refusal, and the
      // option must not let a malformed document through either.
      const BinaryResult result = RunCliBinary({"compare", a, b, "--force"});
      EXPECT_EQ(result.exit_code, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, err);
    }
  }
}

// FILE:N is line N as sed -n Np counts it, blank lines too; a blank line is said to be one.
TEST_F(CompareTest, LineNumbersCountEveryLineAsSedDoes) {
  const std::string record =
      Synthetic({}, {{"TFileStream write", 512, {10.0, 11.0, 9.0}}}).dump();
  const std::string mixed = dir_.File("mixed.jsonl");
  WriteFile(mixed, record + "\n\ngarbage here\n" + record + "\n");
  const std::string none = " is not a korvex-cli JSON document";
  const struct {
    std::string a;
    std::string b;
    std::string err;  // empty: compared
  } table[] = {
      {mixed + ":1", mixed + ":4", ""},
      {mixed + ":-1", mixed + ":1", ""},
      {mixed + ":2", mixed + ":1", mixed + ":2" + none + ": the line is blank"},
      {mixed + ":1", mixed + ":-3", mixed + ":-3" + none + ": the line is blank"},
      {mixed + ":3", mixed + ":1", mixed + ":3" + none},
      {mixed + ":5", mixed + ":1", mixed + " has no line 5 (it holds 4)"},
      {mixed + ":-5", mixed + ":1", mixed + " has no line -5 (it holds 4)"},
  };
  for (const auto& row : table) {
    const BinaryResult result = RunCliBinary({"compare", row.a, row.b});
    EXPECT_EQ(result.exit_code, row.err.empty() ? 0 : 1) << row.a << " " << row.b;
    // A line that exists but can't be used is named with its number as given, while a number out
    // of range is told with the file's name and its count of lines.
    EXPECT_EQ(result.err, row.err.empty() ? "" : "korvex-cli compare: " + row.err + "\n");
  }
  // The last line without its line feed is a line all the same.
  const std::string cut = dir_.File("cut.jsonl");
  WriteFile(cut, record + "\r\n" + record);
  EXPECT_EQ(RunCliBinary({"compare", cut + ":1", cut + ":2"}).exit_code, 0);
  EXPECT_EQ(RunCliBinary({"compare", cut + ":3", cut + ":2"}).err,
            "korvex-cli compare: " + cut + " has no line 3 (it holds 2)\n");
}

#ifndef _WIN32  // address-space limits
// A file far larger than any document is refused once the largest document's bytes are read,
// without holding more: under a limit that the whole file's text would break.
TEST_F(CompareTest, ARunPastTheLargestDocumentIsRefusedWithoutReadingIt) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, which the limit refuses";
#endif
  const std::string good = Save("good.json", Synthetic({}, {{"AssignFile() read", 4096, {1.0}}}));
  const std::string big = dir_.File("big.jsonl");
  WriteFile(big, "");
  // The file has to exist before it can be resized, hence the empty write above. Growing it to 3
  // GiB this way stores no data, so the test needs little disk space.
  std::filesystem::resize_file(big, std::uintmax_t{3} << 30);  // sparse
  const auto limit = [] {
    // 512 MiB lies well above the 64 MiB named in the message and well below the 3 GiB of the
    // file, so the limit leaves room for the largest document but not for the whole text.
    const rlimit space{rlim_t{512} << 20, rlim_t{512} << 20};
    setrlimit(RLIMIT_AS, &space);
  };
  const std::string too_large = " 64 MiB: no korvex-cli JSON document is that large\n";
  for (const auto& [name, err] :
       {std::pair{big, big + " is larger than" + too_large},
        std::pair{big + ":1", big + ":1 is longer than" + too_large}}) {
    const BinaryResult result = RunBinary(KORVEX_CLI, dir_, {"compare", good, name}, {}, limit);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "korvex-cli compare: " + err);
  }
}
#endif

}  // namespace
}  // namespace korvex::test
