/*
 * Turns the figures of a profile's tests into table rows, CSV rows and a JSON document. The forms
 * share their sources: MB/s per pass goes through DescribeRates, RateOf derives the other units
 * from the result, and ShowsLatency decides whether latencies are given. The table and CSV
 * functions take one set of figures at a time, and ShownPhases splits a mixed test for them, while
 * PhaseJson nests the two directions itself. Nothing is kept between calls.
 */
#include "reports/ProfileReport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/RateStatistics.h"
#include "platform/values/Units.h"
#include "reports/CsvReport.h"
#include "reports/RunDocument.h"

namespace korvex {
namespace {

using json = nlohmann::ordered_json;

constexpr double kNanosPerMicro = 1000;

// Formats into a fixed buffer: text beyond 255 characters is cut. The values go through C's
// variable arguments, so they must match the format exactly, and a std::string has to be passed as
// its c_str().
std::string Printed(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// A rate in MB/s and what it is in MiB/s and in transfers of the test's block per second.
struct Rate {
  double mb, mib, iops;
};

// Goes through bytes per second. The multiplication comes first and is done in double, so the
// constants are never divided by each other, which in integers would give 0. The block size must
// not be 0.
Rate RateOf(double mb_per_s, const ProfileTest& test) {
  return {mb_per_s, mb_per_s * kMegabyte / kMebibyte, mb_per_s * kMegabyte / test.block_size};
}

// The MB/s of each pass.
std::vector<double> MegabyteRates(const TestFigures& figures) {
  std::vector<double> rates;
  for (const PassFigures& pass : figures.passes) rates.push_back(pass.MegabytesPerSecond());
  return rates;
}

// The best and the mean pass rate, as the statistics of the passes' MB/s give them.
struct BestAndMean {
  Rate best, mean;
};

// Takes statistics that are already made, so that PhaseJson, which also writes them out, computes
// them once.
BestAndMean BestAndMeanOf(const TestFigures& figures, const RateStatistics& statistics) {
  return {RateOf(statistics.max, figures.test), RateOf(statistics.mean, figures.test)};
}

BestAndMean BestAndMeanOf(const TestFigures& figures) {
  return BestAndMeanOf(figures, DescribeRates(MegabyteRates(figures)));
}

struct Latency {
  double mean, p50, p99, p999;  // microseconds
};

// The histogram is fetched once for all four figures. It counts in nanoseconds: 85,000 become 85
// microseconds.
Latency LatencyOf(const TestFigures& figures) {
  const LatencyHistogram h = figures.Latency();
  return {h.MeanNanos() / kNanosPerMicro, h.Percentile(50) / kNanosPerMicro,
          h.Percentile(99) / kNanosPerMicro, h.Percentile(99.9) / kNanosPerMicro};
}

json RateJson(const Rate& rate) {
  return {{"mb_per_s", rate.mb}, {"mib_per_s", rate.mib}, {"iops", rate.iops}};
}

json PhaseJson(const TestFigures& figures) {
  const ProfileTest& test = figures.test;
  json phase = {{"label", PhaseLabel(figures)},
                {"block_size", test.block_size},
                {"queue_depth", test.queue_depth},
                {"threads", test.threads},
                {"huge_pages", figures.huge_pages}};
  // This reference points into phase, and an ordered_json object keeps its members in a vector.
  // Adding another member may move them, so the passes must all be filled in before "best" is
  // added.
  json& passes = phase["passes"] = json::array();
  for (std::size_t i = 0; i < figures.passes.size(); ++i) {
    const PassFigures& pass = figures.passes[i];
    json entry = {{"pass", i + 1},
                  {"bytes", pass.bytes},
                  {"nanoseconds", pass.nanoseconds},
                  {"transfers", pass.transfers}};
    // Puts the three rates beside the pass's own members, whereas "best" and "average" hold them
    // as objects of their own.
    entry.update(RateJson(RateOf(pass.MegabytesPerSecond(), test)));
    passes.push_back(std::move(entry));
  }
  const RateStatistics statistics = DescribeRates(MegabyteRates(figures));
  const BestAndMean rates = BestAndMeanOf(figures, statistics);
  phase["best"] = RateJson(rates.best);
  phase["average"] = RateJson(rates.mean);
  phase["statistics"] = StatisticsJson(statistics);
  if (ShowsLatency(test)) {
    const Latency latency = LatencyOf(figures);
    phase["latency_us"] = {{"mean", latency.mean},
                           {"p50", latency.p50},
                           {"p99", latency.p99},
                           {"p99.9", latency.p999}};
  }
  if (figures.rings) {
    const RingFacts& rings = *figures.rings;
    phase["io"] = {{"registered_file", rings.queue.registered_file},
                   {"registered_buffers", rings.queue.registered_buffer},
                   {"polled", rings.queue.polled},
                   {"submission_thread", rings.queue.submission_thread}};
  }
  // The two directions are written as full phases inside the mixed one. The recursion ends because
  // a part is expected to carry its own direction, not Mixed.
  if (figures.direction == Direction::Mixed) {
    phase["read_percent"] = test.read_percent;
    phase["read"] = PhaseJson(figures.Part(Direction::Read));
    phase["write"] = PhaseJson(figures.Part(Direction::Write));
  }
  return phase;
}

}  // namespace

bool ShowsLatency(const ProfileTest& test) {
  return test.random || test.transfers == Transfers::Mixed;
}

std::string PhaseLabel(const TestFigures& figures) {
  // Indexed by the enumerator's number, so the suffixes must stay in the order of Direction: read,
  // write, mixed. The mixed one is empty since the test's name already tells it.
  const char* const suffixes[] = {" read", " write", ""};
  return TestName(figures.test) + suffixes[static_cast<int>(figures.direction)];
}

std::vector<std::string> RowNames(const Profile& profile) {
  std::vector<std::string> names;
  for (const ProfileTest& test : profile.tests) {
    const char* transfers = test.transfers == Transfers::Read    ? " read"
                            : test.transfers == Transfers::Write ? " write"
                                                                 : "";
    names.push_back(TestName(test) + transfers);
  }
  return names;
}

std::string RowList(const Profile& profile) {
  std::string list;
  for (const std::string& name : RowNames(profile)) list += (list.empty() ? "" : ", ") + name;
  return list;
}

std::vector<TestFigures> ShownPhases(const TestFigures& figures) {
  if (figures.direction != Direction::Mixed) return {figures};
  return {figures, figures.Part(Direction::Read), figures.Part(Direction::Write)};
}

int LabelWidth(const Profile& profile) {
  std::size_t width = 20;
  for (const ProfileTest& test : profile.tests) {
    // " write" is the longest suffix PhaseLabel adds. "RND4K Q32T1 mix70" has 17 characters, so
    // the column becomes 23 wide; "SEQ1M Q8T1" needs 16 and leaves it at 20.
    width = std::max(width, TestName(test).size() + std::strlen(" write"));
  }
  return static_cast<int>(width);
}

std::string ProfileTableHeader(int label_width) {
  // The column widths are repeated in ProfileTableRow's formats and must change together with
  // them. The label's width is passed as an argument for the *, which takes an int.
  return Printed("%-*s %10s %10s %10s %10s %9s %9s %9s %9s", label_width, "Test", "Best MB/s",
                 "Mean MB/s", "Mean MiB/s", "IOPS", "Lat us", "p50 us", "p99 us", "p99.9 us");
}

std::string ProfileTableRow(const TestFigures& figures, int label_width) {
  const BestAndMean rates = BestAndMeanOf(figures);
  std::string row =
      Printed("%-*s %10.2f %10.2f %10.2f %10.0f", label_width, PhaseLabel(figures).c_str(),
              rates.best.mb, rates.mean.mb, rates.mean.mib, rates.mean.iops);
  // A row without latencies simply ends after the IOPS; the CSV row has to fill its columns.
  if (ShowsLatency(figures.test)) {
    const Latency latency = LatencyOf(figures);
    row += Printed(" %9.1f %9.1f %9.1f %9.1f", latency.mean, latency.p50, latency.p99,
                   latency.p999);
  }
  return row;
}

std::string ProfileCsvHeader() {
  return "test,block_size,queue_depth,threads,best_mb_per_s,mean_mb_per_s,mean_mib_per_s,"
         "mean_iops,latency_mean_us,latency_p50_us,latency_p99_us,latency_p99_9_us";
}

std::string ProfileCsvRow(const TestFigures& figures) {
  const ProfileTest& test = figures.test;
  const BestAndMean rates = BestAndMeanOf(figures);
  // The label is added outside Printed, so CsvField's result isn't subject to the buffer's limit.
  std::string row = CsvField(PhaseLabel(figures)) +
                    Printed(",%u,%u,%u,%.3f,%.3f,%.3f,%.1f", test.block_size, test.queue_depth,
                            test.threads, rates.best.mb, rates.mean.mb, rates.mean.mib,
                            rates.mean.iops);
  // Four commas make four empty fields after the eight above, so the row keeps the header's twelve
  // columns.
  if (!ShowsLatency(test)) return row + ",,,,";
  const Latency latency = LatencyOf(figures);
  return row + Printed(",%.3f,%.3f,%.3f,%.3f", latency.mean, latency.p50, latency.p99,
                       latency.p999);
}

std::string ProfileJson(const ProfileRunInputs& run, const std::vector<TestFigures>& results,
                        const std::string& error, const RunFacts& facts, const std::string& tool) {
  // The profile is read through its pointer, which must not be null.
  json inputs = {{"profile", run.profile->name},
                 {"test_file", run.test_file},
                 {"direct", run.direct},
                 {"duration_ns", run.settings.duration_nanos},
                 {"passes", run.settings.passes},
                 {"ramp_ns", run.settings.ramp_nanos},
                 {"data", run.settings.data.Name()},
                 {"poll", run.settings.queue.polled},
                 {"sqthread", run.settings.queue.submission_thread},
                 {"latency", kLatencyMeasured}};
  // Comparing with a std::string compares the characters, also if the name is a plain char
  // pointer, where == with a literal would compare addresses.
  if (run.profile->name == std::string("custom")) {
    inputs["rows"] = RowNames(*run.profile);
  }
  // Without a test file, the folder and size of the temporary one describe what was measured.
  if (run.test_file.empty()) {
    inputs["temp_path"] = run.temp_folder;
    inputs["test_size"] = run.test_size;
  }
  json phases = json::array();
  for (const TestFigures& figures : results) phases.push_back(PhaseJson(figures));
  // Inputs and phases are moved into the document, so both must be complete by now and not be used
  // afterwards.
  json document = {{"inputs", std::move(inputs)},
                   {"metadata", MetadataJson(tool, facts, run.direct)},
                   {"phases", std::move(phases)}};
  if (!error.empty()) document["error"] = error;
  return DocumentText(document);
}

}  // namespace korvex
