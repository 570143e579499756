// korvex-cli fleet on real hosts: eight namespaces with their own sshd and drive (fleet-hosts.sh),
// one throttled, one down, one with a full drive. The report names the throttled host, gives the
// down and the full host their rows with their causes, exits with "some hosts failed", and leaves
// nothing on any host; Ctrl-C stops the runs and cleans every host.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <regex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/LiveCli.h"
#include "tests/support/RunBinary.h"
#include "tests/support/TempDir.h"

namespace korvex::test {
namespace {

const std::string kHosts = KORVEX_FLEET_HOSTS;
const std::string kInventory = kHosts + "/inventory.ini";

// The host's address in the fixture's inventory: "h02 ansible_host=198.18.X.3 ...".
std::string AddressOf(const std::string& host) {
  for (const std::string& line : SplitLines(ReadFile(kInventory))) {
    if (line.rfind(host + " ansible_host=", 0) != 0) continue;
    const std::size_t at = line.find('=') + 1;
    return line.substr(at, line.find(' ', at) - at);
  }
  return "";
}

// The report's closing line from its start to "No result": h02 is slow. The healthy hosts share
// this machine's cores, and their cached reads of a few milliseconds are its scheduling's
// figures: on a small machine one of them may stand out too, as slow or fast, and be named.
const std::string kSlowH02 = "\nSlow: h02(, h0[0-9])*\\.( Fast: h0[0-9](, h0[0-9])*\\.)?";

// As a pattern, what Ansible says of a host whose sshd is down: ssh's own words, or, when the ssh
// process had not quite ended a moment after the pipe to it broke (a loaded machine), Ansible's.
std::string RefusedPattern(const std::string& address) {
  return "(ssh: connect to host " + std::regex_replace(address, std::regex("\\."), "\\.") +
         " port 22: Connection refused|\\[Errno 32\\] Broken pipe\\. \\[Errno 32\\] Broken pipe)";
}

bool Lists(const nlohmann::json& hosts, const std::string& host) {
  return std::find(hosts.begin(), hosts.end(), host) != hosts.end();
}

class FleetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0 || !IsFile(kInventory)) GTEST_SKIP() << "no fleet hosts (needs root)";
    // The program the hosts get: the build's, without its debug information.
    ASSERT_EQ(RunBinary("/usr/bin/strip", dir_, {"-o", cli_, KORVEX_CLI}).exit_code, 0);
  }

  static bool IsFile(const std::string& name) { return access(name.c_str(), R_OK) == 0; }

  // The standard output of `command` run on the host over ssh.
  std::string OnHost(const std::string& host, const std::string& command) {
    return RunBinary("/usr/bin/ssh", dir_,
                     {"-i", kHosts + "/id_ed25519", "-o", "UserKnownHostsFile=" + kHosts + "/known_hosts",
                      "-o", "StrictHostKeyChecking=yes", "-o", "IdentitiesOnly=yes",
                      "root@" + AddressOf(host), command})
        .out;
  }

  // What the host holds of runs: its drive's entries and the run folders in the work root.
  std::string LeftOn(const std::string& host) {
    return OnHost(host, "ls -A /mnt/korvex-drive; ls -d " + kHosts +
                            "/work/korvex-2* 2>/dev/null; ls /mnt/korvex-drive/korvex-2*/ 2>/dev/null");
  }

  // Waits up to a minute for the host's run to have made its test file.
  bool TestFileMadeOn(const std::string& host) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (LeftOn(host).find("korvex-testfile-") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // Whether a process of the run is left: the hosts share this machine's processes, and every
  // process of a run names its id (its folders), "Fleet run <id> from ..." on standard error.
  bool ProcessesLeft(const std::string& err) {
    const std::string id = err.substr(10, err.find(' ', 10) - 10);
    return RunBinary("/usr/bin/pgrep", dir_, {"-f", "korvex-" + id}).exit_code == 0;
  }

  std::vector<std::string> Fleet(const std::vector<std::string>& extra) {
    std::vector<std::string> arguments = {"fleet",       "-i",        kInventory, "--korvex-cli",
                                          cli_,          "--test-size", "8M",     "--passes",
                                          "3",           "--no-write-test", "--ssh-timeout", "3",
                                          "--output",    dir_.File("out")};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
  }

  TempDir dir_;
  const std::string cli_ = dir_.File("korvex-cli");
};

TEST_F(FleetTest, NamesTheThrottledHostAndGivesTheFaultsTheirRows) {
  const BinaryResult run = RunBinary(KORVEX_CLI, dir_, Fleet({}));
  EXPECT_EQ(run.exit_code, 3) << run.err;
  const std::string refused = RefusedPattern(AddressOf("h03"));
  EXPECT_NE(run.out.find("h02   ok           slow     "), std::string::npos) << run.out;
  // The CPU column is as wide as the hosts' processor's name (this machine's).
  const std::string cpuinfo = ReadFile("/proc/cpuinfo");
  const std::size_t model = cpuinfo.find("model name\t: ");
  const std::size_t cpu_width =
      model == std::string::npos ? 3 : std::max<std::size_t>(3, cpuinfo.find('\n', model) - model - 13);
  EXPECT_TRUE(std::regex_search(
      run.out, std::regex("h03   unreachable  unreachable  -          -                    -" +
                          std::string(cpu_width + 1, ' ') +
                          "-       -            -           -        " + refused + "\n")))
      << run.out;
  EXPECT_NE(run.out.find("Not enough free space in \"/mnt/korvex-drive/korvex-"), std::string::npos);
  EXPECT_TRUE(std::regex_search(run.out, std::regex(kSlowH02 + " No result: h03 \\(unreachable\\), "
                                                                "h04 \\(failed\\)\\.\n")))
      << run.out;
  EXPECT_TRUE(std::regex_search(run.err, std::regex("\\] h03: unreachable: " + refused))) << run.err;
  // Each progress line counts the hosts done of the play's eight.
  for (int k = 1; k <= 8; ++k) {
    EXPECT_NE(run.err.find("\n[" + std::to_string(k) + "/8] h0"), std::string::npos) << run.err;
  }

  const nlohmann::json fleet = nlohmann::json::parse(ReadFile(dir_.File("out/fleet.json")));
  EXPECT_EQ(fleet["fleet"]["hosts"], 8);
  EXPECT_TRUE(Lists(fleet["verdict"]["slow"], "h02")) << fleet["verdict"];
  EXPECT_EQ(fleet["verdict"]["failed"], nlohmann::json::array({"h03", "h04"}));
  EXPECT_TRUE(IsFile(dir_.File("out/hosts/h01.json")));
  for (const char* host : {"h01", "h02", "h05", "h08"}) {
    EXPECT_EQ(LeftOn(host), "lost+found\n") << host;
  }
  EXPECT_EQ(LeftOn("h04"), "filler\nlost+found\n");
  EXPECT_FALSE(ProcessesLeft(run.err));
}

TEST_F(FleetTest, SequentialRunsOneHostAtATime) {
  const BinaryResult run =
      RunBinary(KORVEX_CLI, dir_, Fleet({"--limit", "h01,h05,h06,h07", "--sequential"}));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // Each host's run task from its start to its result, in the playbook's events.
  std::vector<std::pair<double, double>> spans;
  std::map<std::string, double> started;
  for (const std::string& line : SplitLines(ReadFile(dir_.File("out/events.jsonl")))) {
    const nlohmann::json event = nlohmann::json::parse(line);
    if (event.value("task", "") != "korvex : Run korvex-cli") continue;
    const std::string host = event.value("host", "");
    if (event["event"] == "start") started[host] = event["time"];
    if (event["event"] == "ok") spans.emplace_back(started[host], event["time"]);
  }
  ASSERT_EQ(spans.size(), 4u);
  std::sort(spans.begin(), spans.end());
  // The events are stamped by the controller as it hears of them, so the next host's start may
  // be heard a moment before the last one's result; overlapping runs would share most of a run
  // (about a second each), far more than that moment.
  constexpr double kHeardLate = 0.1;
  for (std::size_t i = 1; i < spans.size(); ++i) {
    EXPECT_GE(spans[i].first, spans[i - 1].second - kHeardLate);
  }
}

TEST_F(FleetTest, CtrlCStopsTheRunsAndCleansEveryHost) {
  // The throttled host's run of 40 MB at 20 MiB/s lasts seconds: long enough to be stopped once
  // its test file is there.
  LiveCli fleet(Fleet({"--limit", "h01,h02,h05", "--test-size", "40M"}), dir_.File("err"));
  ASSERT_TRUE(TestFileMadeOn("h02")) << ReadFile(dir_.File("err"));
  fleet.Signal(SIGINT);
  fleet.Rest();
  EXPECT_EQ(fleet.Wait(), 130);
  EXPECT_NE(ReadFile(dir_.File("err")).find("Interrupted: stopping the runs on "), std::string::npos);
  for (const char* host : {"h01", "h02", "h05"}) EXPECT_EQ(LeftOn(host), "lost+found\n") << host;
  EXPECT_FALSE(ProcessesLeft(ReadFile(dir_.File("err"))));
}

TEST_F(FleetTest, AHostCutOffMidRunIsARowThatSaysHowToCleanIt) {
  // The throttled host's five passes of 40 MB at 20 MiB/s outlast ssh's 9 s of silence.
  LiveCli fleet(Fleet({"--limit", "h01,h02,h05", "--test-size", "40M", "--passes", "5"}),
                dir_.File("err"));
  ASSERT_TRUE(TestFileMadeOn("h02")) << ReadFile(dir_.File("err"));
  const std::string fixture = std::string(KORVEX_FLEET_FIXTURE);
  ASSERT_EQ(RunBinary("/bin/bash", dir_, {fixture, "partition", kHosts, "2"}).exit_code, 0);
  const std::string out = fleet.Rest();
  const int exit_code = fleet.Wait();
  ASSERT_EQ(RunBinary("/bin/bash", dir_, {fixture, "heal", kHosts, "2"}).exit_code, 0);
  EXPECT_EQ(exit_code, 3) << ReadFile(dir_.File("err"));
  const std::size_t row = out.find("\nh02   dropped off");
  ASSERT_NE(row, std::string::npos) << out;
  const std::string err = ReadFile(dir_.File("err"));
  const std::string id = err.substr(10, err.find(' ', 10) - 10);
  const std::string cleanup = "cleanup.yml -e korvex_run_id=" + id;
  EXPECT_NE(out.find(cleanup, row), std::string::npos) << out;
  EXPECT_NE(out.find("No result: h02 (dropped off)."), std::string::npos) << out;
  // The row's way to clean the host, once it is back: nothing of the run is left.
  const BinaryResult cleaned = RunBinary(
      "/usr/bin/ansible-playbook", dir_,
      {"-i", kInventory, "--limit", "h02", std::string(KORVEX_ANSIBLE) + "/cleanup.yml", "-e",
       "korvex_run_id=" + id},
      {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(cleaned.exit_code, 0) << cleaned.out;
  EXPECT_EQ(LeftOn("h02"), "lost+found\n");
  EXPECT_FALSE(ProcessesLeft(err));
}


TEST_F(FleetTest, CheckOnlyLooksAndFailOnOutlierActsOnTheVerdict) {
  const std::string refused = RefusedPattern(AddressOf("h03"));
  const BinaryResult check = RunBinary(KORVEX_CLI, dir_, Fleet({"--check", "--limit", "h01,h03,h04"}));
  EXPECT_EQ(check.exit_code, 3) << check.err;
  // 8M made, nothing written, a tenth to spare.
  EXPECT_TRUE(std::regex_search(check.out, std::regex("(^|\n)h01: ready, [0-9.]+ MB free, 8.80 MB needed\n")))
      << check.out;
  EXPECT_TRUE(std::regex_search(check.out, std::regex("(^|\n)h03: unreachable: " + refused + "\n")))
      << check.out;
  EXPECT_NE(check.out.find("h04: not ready: /mnt/korvex-drive/ has "), std::string::npos) << check.out;
  const BinaryResult missing =
      RunBinary(KORVEX_CLI, dir_, Fleet({"--check", "--limit", "h01", "--temp-path", "/mnt/nowhere/"}));
  EXPECT_EQ(missing.exit_code, 3);
  EXPECT_EQ(missing.out, "h01: not ready: no folder /mnt/nowhere/\n");
  EXPECT_FALSE(IsFile(dir_.File("out/hosts/h01.json")));  // no run
  EXPECT_EQ(LeftOn("h01"), "lost+found\n");

  // Six hosts with a result, so that the spread the verdict rests on is the other five's.
  const BinaryResult flagged = RunBinary(
      KORVEX_CLI, dir_, Fleet({"--limit", "h01,h02,h05,h06,h07,h08", "--fail-on-outlier"}));
  EXPECT_EQ(flagged.exit_code, 4) << flagged.out;
  EXPECT_TRUE(std::regex_search(flagged.out, std::regex(kSlowH02 + "\n"))) << flagged.out;
}

// h08 is reached as a user of the fixture's own, who owns h08's drive and may become root by a
// sudo rule: the run works as that user, who can't write a folder only root may, until --become
// is asked for.
TEST_F(FleetTest, ANonRootHostRunsAsItsUserAndBecomesRootOnlyWhenAsked) {
  const std::vector<std::string> limit = {"--limit", "h08"};
  const BinaryResult own = RunBinary(KORVEX_CLI, dir_, Fleet(limit));
  EXPECT_EQ(own.exit_code, 0) << own.out;
  std::vector<std::string> root_only = Fleet({"--limit", "h08", "--temp-path", "/mnt/korvex-shared/"});
  const BinaryResult refused = RunBinary(KORVEX_CLI, dir_, root_only);
  EXPECT_EQ(refused.exit_code, 3);
  EXPECT_TRUE(std::regex_search(
      refused.out, std::regex("\nh08 +failed .*mkdir: cannot create directory .*/mnt/korvex-shared/"
                              "korvex-[^ ]*-h08[^ ]*: Permission denied\n")))
      << refused.out;
  root_only.push_back("--check");
  EXPECT_EQ(RunBinary(KORVEX_CLI, dir_, root_only).out, "h08: not ready: /mnt/korvex-shared/ is not writable\n");
  root_only.back() = "--become";
  const BinaryResult become = RunBinary(KORVEX_CLI, dir_, root_only);
  EXPECT_EQ(become.exit_code, 0) << become.out;
  EXPECT_EQ(LeftOn("h08"), "lost+found\n");
  EXPECT_EQ(OnHost("h08", "ls -A /mnt/korvex-shared"), "lost+found\n");
}

TEST_F(FleetTest, CleanupEndsWhatAKilledFleetLeft) {
  LiveCli fleet(Fleet({"--limit", "h01,h02", "--test-size", "40M", "--passes", "5"}), dir_.File("err"));
  ASSERT_TRUE(TestFileMadeOn("h02")) << ReadFile(dir_.File("err"));
  const std::string err = ReadFile(dir_.File("err"));
  const std::string control = "/tmp/korvex-fleet-" + err.substr(10, err.find(' ', 10) - 10);
  fleet.Signal(SIGKILL);
  EXPECT_EQ(fleet.Wait(), 128 + SIGKILL);
  EXPECT_EQ(access(control.c_str(), F_OK), 0);  // it could not close its folder
  // The next fleet command stops the playbook the killed one left and removes its folder; the
  // cleanup ends the run on the host and removes its files.
  const std::vector<std::string> cleanup = {"fleet", "cleanup", "-i", kInventory, "--limit", "h01,h02,h05"};
  const BinaryResult cleaned = RunBinary(KORVEX_CLI, dir_, cleanup);
  EXPECT_EQ(cleaned.exit_code, 0) << cleaned.out << cleaned.err;
  EXPECT_NE(cleaned.out.find("h02: stopped korvex-cli, removed "), std::string::npos) << cleaned.out;
  EXPECT_NE(cleaned.out.find("h05: nothing left\n"), std::string::npos) << cleaned.out;
  EXPECT_NE(access(control.c_str(), F_OK), 0);
  for (const char* host : {"h01", "h02"}) EXPECT_EQ(LeftOn(host), "lost+found\n") << host;
  EXPECT_FALSE(ProcessesLeft(err));
  // A second time finds nothing.
  const BinaryResult again = RunBinary(KORVEX_CLI, dir_, cleanup);
  EXPECT_EQ(again.exit_code, 0);
  EXPECT_EQ(SplitLines(again.out).size(), 3u);
  for (const char* host : {"h01", "h02", "h05"}) {
    EXPECT_NE(again.out.find(std::string(host) + ": nothing left\n"), std::string::npos) << again.out;
  }
}

// Each pass of a host's phase as a span from the common start time, with its bytes.
struct Span {
  std::int64_t start, end, bytes;
};

// A phase's spans per host from the hosts' documents (the same start time for all).
std::vector<std::vector<Span>> SpansOf(const std::vector<nlohmann::json>& documents, std::size_t phase) {
  std::vector<std::vector<Span>> hosts;
  for (const nlohmann::json& document : documents) {
    hosts.emplace_back();
    for (const nlohmann::json& pass : document["phases"][phase]["passes"]) {
      hosts.back().push_back({pass["start_ns"], pass["end_ns"], pass["bytes"]});
    }
  }
  return hosts;
}

TEST_F(FleetTest, SharedRunStartsTogetherAndItsFiguresAddUp) {
  const std::vector<std::string> names = {"h01", "h05", "h06", "h07"};
  const BinaryResult run = RunBinary(
      KORVEX_CLI, dir_,
      Fleet({"--limit", "h01,h05,h06,h07", "--shared", "--start-lead", "8", "--test-size", "32M",
             "--format", "json"}));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const nlohmann::json fleet = nlohmann::json::parse(run.out);
  EXPECT_EQ(fleet["fleet"]["mode"], "shared");
  std::vector<nlohmann::json> documents;
  std::int64_t first = 0, last = 0;
  for (const std::string& name : names) {
    documents.push_back(nlohmann::json::parse(ReadFile(dir_.File("out/hosts/" + name + ".json"))));
    const nlohmann::json& document = documents.back();
    // One drive for all, each host in a folder of its own on it.
    EXPECT_EQ(document["metadata"]["temp_folder"]["file_system"]["device"],
              documents[0]["metadata"]["temp_folder"]["file_system"]["device"]);
    EXPECT_NE(document["inputs"]["temp_file"].get<std::string>().find("/mnt/korvex-shared/korvex-"),
              std::string::npos);
    EXPECT_NE(document["inputs"]["temp_file"].get<std::string>().find("-" + name + "/"),
              std::string::npos);
    EXPECT_EQ(document["schedule"]["start_at"], documents[0]["schedule"]["start_at"]);
    // Every host got there before the start time: none started late by more than its wake-up.
    const std::int64_t late = document["schedule"]["late_ns"];
    EXPECT_GE(late, 0);
    EXPECT_LT(late, 100'000'000) << name;
    first = documents.size() == 1 ? late : std::min(first, late);
    last = std::max(last, late);
  }
  // The report's spread is of the starts as the documents give them, to the microsecond.
  EXPECT_NEAR(fleet["fleet"]["start"]["spread_ns"].get<double>(), last - first, 1000);

  // Per phase: the aggregate is every byte over the first start to the last end; where the hosts
  // were in the phase together, the stonewall is the bytes in that window over it (a pass cut
  // by it in proportion), Jain's index that of the hosts' rates in it.
  bool windows = false;
  for (std::size_t p = 0; p < fleet["phases"].size(); ++p) {
    const nlohmann::json& shared = fleet["phases"][p]["shared"];
    const std::vector<std::vector<Span>> hosts = SpansOf(documents, p);
    std::int64_t begin = hosts[0].front().start, end = hosts[0].back().end;
    std::int64_t latest_start = begin, earliest_end = end;
    double bytes = 0;
    for (const std::vector<Span>& spans : hosts) {
      begin = std::min(begin, spans.front().start);
      end = std::max(end, spans.back().end);
      latest_start = std::max(latest_start, spans.front().start);
      earliest_end = std::min(earliest_end, spans.back().end);
      for (const Span& span : spans) bytes += static_cast<double>(span.bytes);
    }
    EXPECT_NEAR(shared["aggregate"].get<double>(), bytes / 1e6 / ((end - begin) / 1e9),
                1e-9 * bytes);
    if (earliest_end <= latest_start) {
      EXPECT_TRUE(shared["stonewall"].is_null());
      continue;
    }
    windows = true;
    const double window = static_cast<double>(earliest_end - latest_start);
    double sum = 0, squares = 0;
    for (std::size_t h = 0; h < hosts.size(); ++h) {
      double in = 0;
      for (const Span& span : hosts[h]) {
        const double cut = std::min(span.end, earliest_end) - std::max(span.start, latest_start);
        if (cut > 0) in += static_cast<double>(span.bytes) * cut / static_cast<double>(span.end - span.start);
      }
      const double rate = in / 1e6 / (window / 1e9);
      EXPECT_NEAR(shared["hosts"][h]["mb_per_s"].get<double>(), rate, 1e-6 * rate + 1e-9);
      sum += rate;
      squares += rate * rate;
    }
    EXPECT_NEAR(shared["stonewall"].get<double>(), sum, 1e-6 * sum);
    EXPECT_NEAR(shared["jain_index"].get<double>(), sum * sum / (hosts.size() * squares), 1e-9);
    EXPECT_LE(shared["min"]["mb_per_s"].get<double>(), shared["max"]["mb_per_s"].get<double>());
  }
  // The start is together, the first passes long enough to overlap.
  EXPECT_TRUE(windows) << run.out;
  for (const std::string& name : names) EXPECT_EQ(OnHost(name, "ls -A /mnt/korvex-shared"), "lost+found\n");
  EXPECT_FALSE(ProcessesLeft(run.err));
}

}  // namespace
}  // namespace korvex::test
