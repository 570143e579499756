// korvex-cli --format json: one document on standard output that a script can parse, whatever
// the end of the run, with every pass's figures; errors on standard error as well.
#include <gtest/gtest.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <regex>

#include "platform/os/FaultEnv.h"
#include "platform/os/SystemCodes.h"
#include "platform/os/SystemError.h"
#include "platform/values/WallTime.h"
#include "tests/cli/CliProcess.h"

namespace korvex::test {
namespace {

using nlohmann::json;

// Runs the command with JSON output and checks the parsed document against figures worked out
// here. Arguments() puts the fixture's own options, the format among them, ahead of each test's
// extras, so every run starts from the same 100000-byte test file. Two tests start the real
// binary; the last one calls RunCli in this process, since an injected fault can't reach a child
// program.
class CliJsonTest : public CliProcess {
 protected:
  CliJsonTest() : CliProcess({"--format", "json"}) {}
};

TEST_F(CliJsonTest, DocumentHoldsTheInputsAndEveryPass) {
  const BinaryResult result =
      RunCliBinary(Arguments({"--buffer-size", "4096", "--passes", "2", "--raw-size", "1"}));
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
  const json document = json::parse(result.out);
  json inputs = json::parse(R"({"buffer_size": "4096", "passes": "2", "raw_size": "1",
                                  "write_test": true, "uncached": false})");
  inputs["test_file"] = test_file_;
  inputs["temp_file"] = temp_path_ + "write_test.tmp";
  EXPECT_EQ(document["inputs"], inputs);
  EXPECT_FALSE(document.contains("error"));
  const struct {
    const char* label;
    std::int64_t bytes;
  } expected[] = {
      {"TFileStream read", 100000},        {"AssignFile() read", 100000},
      {"TFileStream read-write", 102400},  {"AssignFile() read-write", 100000},
      {"TFileStream write", 1048576},      {"AssignFile() write", 1048576},
  };
  const json& phases = document["phases"];
  ASSERT_EQ(phases.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    const json& phase = phases[i];
    EXPECT_EQ(phase["label"], expected[i].label);
    EXPECT_EQ(phase["buffer_size"], 4096);
    ASSERT_EQ(phase["passes"].size(), 2u);
    double rate_sum = 0;
    for (int pass = 0; pass < 2; ++pass) {
      const json& figures = phase["passes"][pass];
      EXPECT_EQ(figures["pass"], pass + 1);
      EXPECT_EQ(figures["bytes"], expected[i].bytes);
      const double nanoseconds = figures["nanoseconds"].get<double>();
      ASSERT_GT(nanoseconds, 0);
      const double seconds = nanoseconds / 1e9;
      EXPECT_NEAR(figures["mb_per_s"].get<double>(), expected[i].bytes / seconds / 1e6,
                  1e-9 * figures["mb_per_s"].get<double>());
      EXPECT_NEAR(figures["mib_per_s"].get<double>(), expected[i].bytes / seconds / 1048576,
                  1e-9 * figures["mib_per_s"].get<double>());
      rate_sum += figures["mb_per_s"].get<double>();
    }
    EXPECT_NEAR(phase["average"]["mb_per_s"].get<double>(), rate_sum / 2, 1e-9 * rate_sum);
    EXPECT_GT(phase["average"]["milliseconds"].get<double>(), 0);
  }
}

// --start-at: the run makes its test file, waits for the moment and records when it started and
// ended and each pass's span from the moment, in order; a moment already past starts at once.
TEST_F(CliJsonTest, AStartTimeIsWaitedForAndRecorded) {
  const std::int64_t start_at = (WallClockNs() / 1'000'000 + 1500) * 1'000'000;
  const std::string at = "@" + std::to_string(start_at / 1'000'000'000) + "." +
                         std::to_string(start_at / 1'000'000 % 1000 + 1000).substr(1);
  const BinaryResult result =
      RunCliBinary(Arguments({"--passes", "2", "--raw-size", "1", "--start-at", at}));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_TRUE(std::regex_match(
      result.err, std::regex("Starting at " + WallTimeText(start_at) + " \\(in 1\\.[0-9] s\\)\n")))
      << result.err;
  const json document = json::parse(result.out);
  const json& schedule = document["schedule"];
  EXPECT_EQ(schedule["start_at"], WallTimeText(start_at));
  const std::int64_t late = schedule["late_ns"];
  EXPECT_GE(late, 0);
  EXPECT_EQ(ParseWallTime(schedule["started"]), start_at + late / 1000 * 1000);
  std::int64_t last_end = late;
  for (const json& phase : document["phases"]) {
    for (const json& pass : phase["passes"]) {
      EXPECT_GE(pass["start_ns"].get<std::int64_t>(), last_end);
      EXPECT_EQ(pass["end_ns"].get<std::int64_t>() - pass["start_ns"].get<std::int64_t>(),
                pass["nanoseconds"].get<std::int64_t>());
      last_end = pass["end_ns"];
    }
  }
  EXPECT_GE(*ParseWallTime(schedule["ended"]), start_at + last_end / 1000 * 1000);

  const BinaryResult past =
      RunCliBinary(Arguments({"--passes", "1", "--no-write-test", "--start-at", "@1"}));
  EXPECT_EQ(past.exit_code, 0);
  EXPECT_EQ(past.err, "");
  EXPECT_GT(json::parse(past.out)["schedule"]["late_ns"].get<std::int64_t>(), 1'000'000'000);
  // Without --start-at the document has neither.
  const json plain = json::parse(RunCliBinary(Arguments({"--passes", "1", "--no-write-test"})).out);
  EXPECT_FALSE(plain.contains("schedule"));
  EXPECT_FALSE(plain["phases"][0]["passes"][0].contains("start_ns"));
}

// Whatever ends the run, the document parses and holds the phases so far and the shown text.
// A buffer-size text that is no whole number runs with 1024 bytes, as the window's box does, and
// the document's notes say so first; its input stays the text given.
TEST_F(CliJsonTest, ABufferSizeThatFallsBackIsNoted) {
  const BinaryResult result =
      RunCliBinary(Arguments({"--buffer-size", "4Q", "--passes", "1", "--raw-size", "1"}));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const json document = json::parse(result.out);
  const std::string note =
      "Note: --buffer-size \"4Q\" is not a 32-bit whole number: the run uses 1024 bytes.";
  ASSERT_FALSE(document["notes"].empty());
  EXPECT_EQ(document["notes"][0], note);
  EXPECT_EQ(result.notes[0], note);
  EXPECT_EQ(document["inputs"]["buffer_size"], "4Q");
  EXPECT_EQ(document["phases"][0]["buffer_size"], 1024);
}

TEST_F(CliJsonTest, FailuresGiveThePhasesSoFarAndTheError) {
  const std::string missing = dir_.File("missing.bin");
  const struct {
    std::vector<std::string> arguments;
    std::string error;
    std::size_t phases;
  } cases[] = {
      {{"--passes", "0"}, "Invalid floating point operation.", 0},
      {{"--passes", "1", "--raw-size", "x"}, "'x' is not a valid integer value.", 4},
      {{"--passes", "1", "--test-file", missing},
       "Cannot open file \"" + missing + "\". " + SystemMessage(kNotFound) + ".", 0},
  };
  for (const auto& c : cases) {
    const BinaryResult result = RunCliBinary(Arguments(c.arguments));
    EXPECT_EQ(result.exit_code, 1) << c.error;
    EXPECT_EQ(result.err, c.error + "\n");
    const json document = json::parse(result.out);
    EXPECT_EQ(document["error"], c.error);
    ASSERT_EQ(document["phases"].size(), c.phases) << c.error;
    for (const json& phase : document["phases"]) EXPECT_TRUE(phase.contains("average"));
  }
}

// The block-file read's open fails after the stream read has worked: exit 2, and the document
// names the run's last line as its error.
TEST_F(CliJsonTest, BlockOpenFailureExitsTwoWithTheLineAsError) {
  FaultEnv env;
  ScopedEnv scoped(env);
  // Only opens through the Env count, so RunCliHere's own open() of its output file doesn't shift
  // the number.
  env.FailNthOf(Call::Open, 2, ENOENT);
  const BinaryResult result = RunCliHere(Arguments({"--passes", "1"}));
  EXPECT_EQ(result.exit_code, 2);
  const json document = json::parse(result.out);
  EXPECT_EQ(document["error"], "AssignFile(): IOError.");
  ASSERT_EQ(document["phases"].size(), 1u);
  EXPECT_EQ(document["phases"][0]["label"], "TFileStream read");
}

}  // namespace
}  // namespace korvex::test
