// `korvex-cli fleet report`: result documents in real files merged into one report, the slow
// host named, the hosts without a result as rows with their causes, and the exit statuses.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/RunBinary.h"
#include "tests/support/TempDir.h"

namespace korvex::test {
namespace {

using json = nlohmann::ordered_json;

// A document as korvex-cli writes it, of the host, with its passes' MB/s in two phases.
json Document(const std::string& host, const std::vector<double>& read,
              const std::vector<double>& write) {
  // The phases are built first and put into the document below. An empty list of rates still
  // yields its phase, with an empty passes array, which the callers then replace.
  json phases = json::array();
  // The first element spells out std::pair so that the list has a type to be deduced from; the
  // second, in bare braces, is converted to it.
  for (const auto& [label, rates] : {std::pair{"TFileStream read", read}, {"TFileStream write", write}}) {
    json passes = json::array();
    for (const double rate : rates) passes.push_back({{"mb_per_s", rate}});
    phases.push_back({{"label", label}, {"buffer_size", 1048576}, {"passes", passes}});
  }
  // The report's tables draw on this metadata: 56003584 free bytes divided by 1048576 is the 53.41
  // MB in the Free column, and the CPU column shows "-" because no cpu is given here. The json
  // type keeps members in the order written.
  return {{"inputs", json::object()},
          {"metadata",
           {{"tool", "korvex-cli"},
            {"version", "1.0"},
            {"host", host},
            {"kernel", "Linux 6.1.0"},
            {"temp_folder",
             {{"path", "/mnt/korvex-drive"},
              {"file_system",
               {{"type", "ext4"},
                {"device", {{"name", "loop3"}, {"model", ""}}},
                {"free_bytes", 56003584}}}}}}},
          {"notes", json::array()},
          {"phases", phases}};
}

// Seven hosts for the report: h01 to h05 have results, with h02 far below the others, h06 holds an
// error in place of phases, and h07 is an empty file. GoogleTest makes a new fixture for each
// test, so a test may shorten files_ without touching the next one.
class FleetReportTest : public ::testing::Test {
 protected:
  FleetReportTest() {
    // The 505 is not used, as h02 gets 50 instead. The rates are thus 500, 50, 495, 510 and 490
    // with a median of 495. Their distances from it are 5, 445, 0, 15 and 5, whose median 5 times
    // 1.4826 gives the scaled MAD of 7.4 in the report.
    const double r[] = {500, 505, 495, 510, 490};
    for (int i = 0; i < 5; ++i) {
      const std::string host = "h0" + std::to_string(i + 1);
      const double rate = host == "h02" ? 50 : r[i];
      // The three passes lie evenly around the rate, so the mean is the rate itself. The read
      // passes deviate by 2 and the write passes by 1: with Student's t of 4.303 for three values
      // the 95% half-widths are 4.97 and 2.48, hence 495.0..505.0 and 497.5..502.5 for h01.
      Write(host + ".json", Document(host, {rate - 2, rate, rate + 2}, {rate - 1, rate, rate + 1}));
    }
    json full = Document("h06", {}, {});
    // Takes out the two phases without passes, so that h06 has its metadata and an error but
    // nothing measured. The report can still fill in its kernel, device and free space.
    full["phases"] = json::array();
    full["error"] = "Not enough free space in \"/mnt/korvex-drive/\" for the run.";
    Write("h06.json", full);
    // Written without Write, so it stays out of files_ and Report can leave it out. An empty file
    // names no host, so the h07 in the report has to come from the file's name.
    WriteFile(dir_.File("h07.json"), "");
  }

  // Writes the document and appends its path to files_. The order of the calls is the order of the
  // arguments and so of the hosts in the report.
  void Write(const std::string& name, const json& document) {
    WriteFile(dir_.File(name), document.dump(2));
    files_.push_back(dir_.File(name));
  }

  // Runs the real program on the files now in files_, then h07.json unless all is false, then the
  // extra options. Options therefore come after the file names here.
  BinaryResult Report(const std::vector<std::string>& extra, bool all = true) {
    std::vector<std::string> arguments = {"fleet", "report"};
    for (const std::string& file : files_) arguments.push_back(file);
    if (all) arguments.push_back(dir_.File("h07.json"));
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunBinary(KORVEX_CLI, dir_, arguments);
  }

  TempDir dir_;
  // Holds h01 to h06 at index 0 to 5 at the start of a test. ExitStatuses counts on h02 being at
  // index 1 and h06 being last.
  std::vector<std::string> files_;
};

TEST_F(FleetReportTest, NamesTheSlowHostAndTheHostsWithoutAResult) {
  const BinaryResult text = Report({});
  // Status 3 stands for hosts without a result. The slow h02 does not change it, and the causes
  // are part of the report, so standard error stays empty.
  EXPECT_EQ(text.exit_code, 3) << text.err;
  EXPECT_EQ(text.err, "");
  const std::string h07 = dir_.File("h07.json");
  // Deviation is taken from the median: 50 / 495 - 1 is -89.9% for h02. Robust z works on
  // logarithms: ln(50 / 495) is -2.2925, the median distance of the logs is 0.01015, times 1.4826
  // is 0.01505, and the quotient is -152.3. h04 stays ok with z 2.0 and +3.0%, inside both the 3.5
  // and the 5% limit. The path of h07 is put in at run time because it contains the temp folder.
  EXPECT_EQ(text.out,
            "Fleet of 7 hosts: 5 with a result, 2 without\n"
            "\n"
            "Host  Phase               MB/s  95% interval  Deviation  Robust z  Verdict\n"
            "h01   TFileStream read   500.0  495.0..505.0      +1.0%       0.7  ok\n"
            "h01   TFileStream write  500.0  497.5..502.5      +1.0%       0.7  ok\n"
            "h02   TFileStream read    50.0  45.0..55.0       -89.9%    -152.3  slow\n"
            "h02   TFileStream write   50.0  47.5..52.5       -89.9%    -152.3  slow\n"
            "h03   TFileStream read   495.0  490.0..500.0       0.0%       0.0  ok\n"
            "h03   TFileStream write  495.0  492.5..497.5       0.0%       0.0  ok\n"
            "h04   TFileStream read   510.0  505.0..515.0      +3.0%       2.0  ok\n"
            "h04   TFileStream write  510.0  507.5..512.5      +3.0%       2.0  ok\n"
            "h05   TFileStream read   490.0  485.0..495.0      -1.0%      -0.7  ok\n"
            "h05   TFileStream write  490.0  487.5..492.5      -1.0%      -0.7  ok\n"
            "\n"
            "Phase              Hosts  Median  Scaled MAD  Spread  Slowest     Fastest\n"
            "TFileStream read       5   495.0         7.4    1.5%  50.0 (h02)  510.0 (h04)\n"
            "TFileStream write      5   495.0         7.4    1.5%  50.0 (h02)  510.0 (h04)\n"
            "Means of each host's pass rates in MB/s (1 MB = 1,000,000 bytes); slow or fast: "
            "beyond 3.5\nscaled MADs of the log rates and 5% of the median, with the host's own 95% "
            "interval clear of\nit; no verdict with fewer than 3 hosts in a phase\n"
            "\n"
            "Host  Status  Verdict  Host name  Kernel       CPU  Device  File system  Free      "
            "Version  Cause\n"
            "h01   ok      ok       h01        Linux 6.1.0  -    loop3   ext4         53.41 MB  1.0      -\n"
            "h02   ok      slow     h02        Linux 6.1.0  -    loop3   ext4         53.41 MB  1.0      -\n"
            "h03   ok      ok       h03        Linux 6.1.0  -    loop3   ext4         53.41 MB  1.0      -\n"
            "h04   ok      ok       h04        Linux 6.1.0  -    loop3   ext4         53.41 MB  1.0      -\n"
            "h05   ok      ok       h05        Linux 6.1.0  -    loop3   ext4         53.41 MB  1.0      -\n"
            "h06   failed  failed   h06        Linux 6.1.0  -    loop3   ext4         53.41 MB  1.0      "
            "Not enough free space in \"/mnt/korvex-drive/\" for the run.\n"
            "h07   failed  failed   -          -            -    -       -            -         -        " +
                h07 + " is not a korvex-cli JSON document\n"
            "\n"
            "Slow: h02. No result: h06 (failed), h07 (failed).\n");

  const BinaryResult document = Report({"--format", "json"});
  EXPECT_EQ(document.exit_code, 3);
  const json parsed = json::parse(document.out);
  EXPECT_EQ(parsed["fleet"]["hosts"], 7);
  EXPECT_EQ(parsed["fleet"]["hosts_failed"], 2);
  EXPECT_EQ(parsed["verdict"]["slow"], json::array({"h02"}));
  EXPECT_EQ(parsed["verdict"]["failed"], json::array({"h06", "h07"}));
  // With ordered_json the order of members counts in a comparison, so host has to come before
  // mb_per_s in the output too.
  EXPECT_EQ(parsed["phases"][0]["min"], json({{"host", "h02"}, {"mb_per_s", 50.0}}));
  // Index 1 is h02, as the hosts keep the order of the arguments.
  EXPECT_EQ(parsed["hosts"][1]["phases"][0]["verdict"], "slow");
  EXPECT_EQ(parsed["hosts"][0]["document"]["metadata"]["host"], "h01");

  const std::string chart = dir_.File("fleet.svg");
  const BinaryResult csv = Report({"--format", "csv", "--chart", chart});
  EXPECT_EQ(csv.exit_code, 3);
  const std::vector<std::string> rows = SplitLines(csv.out);
  // One header, two phases for each of the five hosts with a result, and one row for each of the
  // two without: 1 + 10 + 2.
  ASSERT_EQ(rows.size(), 13u);
  // The rows end in CR LF. The split at the line feed leaves the carriage return on the row, so it
  // is part of the expected text.
  EXPECT_EQ(rows[0],
            "host,status,phase,buffer_size,mean,interval_low,interval_high,warning,deviation,"
            "robust_z,verdict,cause,cpu\r");
  // Row 3 is h02's read phase, after the header and h01's two rows. The 34 characters end with the
  // 50 of the mean, which leaves the computed figures after it out of the comparison.
  EXPECT_EQ(rows[3].substr(0, 34), "h02,ok,TFileStream read,1048576,50");
  // Nine empty cells, phase to verdict, stand between the status and the cause. The cause contains
  // quotes, so it is quoted as a whole and its inner quotes are doubled; the last cell, cpu, is
  // empty.
  EXPECT_EQ(rows[11],
            "h06,failed,,,,,,,,,,\"Not enough free space in \"\"/mnt/korvex-drive/\"\" for the "
            "run.\",\r");
  const std::string svg = ReadFile(chart);
  std::size_t bars = 0, slow = 0;
  // The search text has no closing quote after bar, so it finds plain and slow bars alike.
  // Stepping at forward by one keeps find from returning the same match again.
  for (std::size_t at = 0; (at = svg.find("<rect class=\"bar", at)) != std::string::npos; ++at) {
    ++bars;
    slow += svg.compare(at, 21, "<rect class=\"bar slow") == 0 ? 1 : 0;
  }
  // Five hosts with two phases make ten bars, two of them h02's. The hosts without a result get no
  // bar and are named in the chart's text instead.
  EXPECT_EQ(bars, 10u);
  EXPECT_EQ(slow, 2u);
  EXPECT_NE(svg.find("No result: h06 failed, h07 failed"), std::string::npos);
}

// Documents of runs given one start time: the report adds the start's spread and the phase's
// aggregate, stonewall and fairness. h01 reads 100 MB in [0, 1 s] and in [1, 2 s], h02 200 MB in
// [0.5, 1.5 s]: 400 MB over 2 s; within [0.5, 1.5 s] 100 and 200 MB/s.
TEST_F(FleetReportTest, RunsGivenOneStartTimeGetTheSharedFigures) {
  // The start times lie 1 ms and 3 ms after the common start_at, so the spread is 2 ms and h02 is
  // the last, 3 ms late. The passes' times count in nanoseconds from start_at.
  const struct {
    const char* host;
    const char* started;
    std::vector<std::vector<std::int64_t>> passes;  // start_ns, end_ns, bytes
  } hosts[] = {{"h01", "2026-12-31T20:15:30.001000Z", {{0, 1'000'000'000, 100'000'000},
                                                       {1'000'000'000, 2'000'000'000, 100'000'000}}},
               {"h02", "2026-12-31T20:15:30.003000Z", {{500'000'000, 1'500'000'000, 200'000'000}}}};
  std::vector<std::string> files = {"fleet", "report"};
  for (const auto& host : hosts) {
    json document = Document(host.host, {}, {});
    json passes = json::array();
    for (const std::vector<std::int64_t>& p : host.passes) {
      // Dividing by 1e6 first makes the calculation floating point: 100,000,000 bytes in one
      // second give 100 MB/s, and h02's 200,000,000 give 200.
      passes.push_back({{"bytes", p[2]}, {"mb_per_s", p[2] / 1e6 / ((p[1] - p[0]) / 1e9)},
                        {"start_ns", p[0]}, {"end_ns", p[1]}});
    }
    // Only the read phase gets passes. The write phase stays empty, and the CSV below has no row
    // for it.
    document["phases"][0]["passes"] = passes;
    document["schedule"] = {{"start_at", "2026-12-31T20:15:30.000000Z"}, {"started", host.started}};
    // These files go into the test's own list and not through Write: files_ already has an h01 and
    // an h02, and the report refuses two results for one host.
    WriteFile(dir_.File(std::string(host.host) + "-shared.json"), document.dump());
    files.push_back(dir_.File(std::string(host.host) + "-shared.json"));
  }
  const BinaryResult text = RunBinary(KORVEX_CLI, dir_, files);
  // Two hosts are fewer than the three a verdict needs, so h01 at half of h02's rate is not called
  // slow.
  EXPECT_EQ(text.exit_code, 0) << text.err;
  EXPECT_NE(text.out.find("\nShared: every host started within 2.0 ms (the last, h02, 3.0 ms after "
                          "2026-12-31T20:15:30.000000Z)\n\n"
                          "Phase             Hosts  Aggregate  Stonewall   Window   Jain  Min/max\n"
                          "TFileStream read      2      200.0      300.0  1.000 s  0.900  0.50 (h01/h02)\n"),
            std::string::npos)
      << text.out;

  files.insert(files.end(), {"--format", "json"});
  const json document = json::parse(RunBinary(KORVEX_CLI, dir_, files).out);
  EXPECT_EQ(document["fleet"]["start"],
            json::parse(R"({"start_at": "2026-12-31T20:15:30.000000Z", "spread_ns": 2000000,
                            "latest": {"host": "h02", "late_ns": 3000000}})"));
  // Jain's index is the squared sum over n times the sum of squares: 300 * 300 / (2 * (10,000 +
  // 40,000)) = 0.9. The window of 1.0 s runs from the later first start, 0.5 s, to the earlier
  // last end, 1.5 s, and takes in half of each of h01's passes.
  EXPECT_EQ(document["phases"][0]["shared"],
            json::parse(R"({"aggregate": 200.0, "stonewall": 300.0, "stonewall_seconds": 1.0,
                            "jain_index": 0.9, "min": {"host": "h01", "mb_per_s": 100.0},
                            "max": {"host": "h02", "mb_per_s": 200.0}, "min_over_max": 0.5,
                            "hosts": [{"host": "h01", "mb_per_s": 100.0},
                                      {"host": "h02", "mb_per_s": 200.0}]})"));

  // Replaces the json added above, which works because the format's value is the last argument.
  files.back() = "csv";
  const std::vector<std::string> rows = SplitLines(RunBinary(KORVEX_CLI, dir_, files).out);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0],
            "host,status,phase,buffer_size,mean,interval_low,interval_high,warning,deviation,"
            "robust_z,verdict,cause,cpu,window_mb_per_s,aggregate,stonewall,jain_index\r");
  // The cause and cpu cells are empty, so the last ",," stands just before the four shared
  // columns: h02's rate in the window, the aggregate, the stonewall and Jain's index.
  EXPECT_EQ(rows[2].substr(rows[2].rfind(",,") + 1), ",200.0,200.0,300.0,0.9\r");
}

// The steps build on one another: files_ loses h06 and then h02, so their order can't be changed.
// h07 is left out throughout.
TEST_F(FleetReportTest, ExitStatuses) {
  EXPECT_EQ(Report({}, false).exit_code, 3);  // h06 failed
  EXPECT_EQ(Report({"--fail-on-outlier"}, false).exit_code, 3);  // and h02 slow: the failure wins
  files_.pop_back();
  // A slow host alone does not make the status non-zero; --fail-on-outlier is needed for the 4
  // below.
  EXPECT_EQ(Report({}, false).exit_code, 0);
  EXPECT_EQ(Report({"--fail-on-outlier"}, false).exit_code, 4);  // h02 slow
  // Removes h02. The median of the remaining 490, 495, 500 and 510 is 497.5, and the farthest,
  // h04, is 2.5% above it.
  files_.erase(files_.begin() + 1);
  EXPECT_EQ(Report({"--fail-on-outlier"}, false).exit_code, 0);  // none stands out
  // Bad command lines end with 64 and a pointer to the help; two results for one host are a fault
  // of the input and end with 1 without it. The test makes neither a.json nor the inventory x, so
  // those option errors have to be reported without reading them.
  const struct {
    std::vector<std::string> arguments;
    int exit_code;
    std::string err;
  } table[] = {
      {{"fleet", "report"}, 64,
       "korvex-cli fleet report needs one or more result files\n"
       "Try 'korvex-cli fleet --help' for more information.\n"},
      {{"fleet", "report", "a.json", "--colour"}, 64,
       "korvex-cli unknown option --colour\nTry 'korvex-cli fleet --help' for more information.\n"},
      {{"fleet", "report", files_[0], files_[0]}, 1,
       "korvex-cli fleet report: two results for host h01: " + files_[0] + " and " + files_[0] +
           "\n"},
      {{"fleet", "--limit", "x"}, 64,
       "korvex-cli fleet: --inventory is required\n"
       "Try 'korvex-cli fleet --help' for more information.\n"},
      {{"fleet", "-i", "x", "--forks", "0"}, 64,
       "korvex-cli --forks must be a whole number from 1 to 1000\n"
       "Try 'korvex-cli fleet --help' for more information.\n"},
      {{"fleet", "-i", "x", "--shared", "--sequential"}, 64,
       "korvex-cli --shared runs every host at once: leave out --sequential\n"
       "Try 'korvex-cli fleet --help' for more information.\n"},
      {{"fleet", "-i", "x", "--start-lead", "5"}, 64,
       "korvex-cli --start-lead needs --shared\n"
       "Try 'korvex-cli fleet --help' for more information.\n"},
      {{"fleet", "cleanup", "-i", "x", "--test-size", "1M"}, 64,
       "korvex-cli fleet cleanup takes -i, --run-id, --limit, --become, --forks and "
       "--ssh-timeout, not --test-size\nTry 'korvex-cli fleet --help' for more information.\n"},
      {{"fleet", "cleanup", "--limit", "h01"}, 64,
       "korvex-cli fleet: --inventory is required\n"
       "Try 'korvex-cli fleet --help' for more information.\n"},
  };
  for (const auto& row : table) {
    const BinaryResult result = RunBinary(KORVEX_CLI, dir_, row.arguments);
    // The last argument is printed on a failure to tell which row of the table it was.
    EXPECT_EQ(result.exit_code, row.exit_code) << row.arguments.back();
    EXPECT_EQ(result.err, row.err);
  }
}

}  // namespace
}  // namespace korvex::test
