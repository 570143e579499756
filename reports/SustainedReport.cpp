/*
 * Turns the results of one sustained test into lines of text, a JSON document and CSV.
 * SustainedText and SustainedDocument test which of the write, the read and the verdict are there
 * and only then call the helpers, which dereference those parts without a test of their own.
 * Segments are counted in strides of write_series, so Start has to turn a segment's index into a
 * byte offset and a time. Text and JSON both take the cliff and the steps from the same helpers
 * and so agree on them. Rates stay in bytes per second until Mb divides them on output; offsets
 * stay in bytes.
 */
#include "reports/SustainedReport.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/values/Units.h"
#include "reports/RunDocument.h"
#include "reports/TextTable.h"

namespace korvex {
namespace {

using json = nlohmann::ordered_json;

double Mb(double bytes_per_second) { return bytes_per_second / kMegabyte; }

std::string Seconds(double seconds) { return FixedText(seconds, 2) + " s"; }

// Where segment i of the write begins: its position and time.
struct Point {
  std::int64_t offset;
  double seconds;
};
// A segment that begins at stride `from` has `from` whole strides before it, so its offset is from
// * stride and its time is the end of the stride before. With a stride of 1000 bytes, from = 3
// gives offset 3000 and the time ends[2]. Stride 0 has no stride before it and begins at 0 s.
Point Start(const SustainedResults& results, std::size_t segment) {
  const std::size_t from = results.levels.segments[segment].from;
  return {static_cast<std::int64_t>(from) * results.write_series.stride,
          from == 0 ? 0.0 : results.write_series.ends[from - 1]};
}

// The steps: each change point but the cliff, up (recovery) or down (throttle).
std::vector<std::pair<std::size_t, const char*>> Steps(const SustainedResults& results) {
  // Each pair holds the index of the segment that begins at the step, and the step's kind. Levels
  // of 900, 300 and 500 with the cliff at segment 1 leave one step, {2, "recovery"}.
  std::vector<std::pair<std::size_t, const char*>> steps;
  const auto& segments = results.levels.segments;
  // Segment 0 begins with the write itself and has no level before it to compare with, so the loop
  // starts at 1.
  for (std::size_t i = 1; i < segments.size(); ++i) {
    // The cliff has its own lines in the text and its own object in the JSON, so listing it here
    // would report it twice.
    if (results.levels.cliff && *results.levels.cliff == i) continue;
    steps.emplace_back(i, segments[i].rate > segments[i - 1].rate ? "recovery" : "throttle");
  }
  return steps;
}

// The 95% interval of a level's median rate.
Interval LevelInterval(const SustainedResults& results, const RateSegment& level) {
  // The level covers the strides [from, to): stride `to` is no longer part of it.
  const auto& rates = results.write_series.rates;
  return MedianInterval({rates.begin() + static_cast<std::ptrdiff_t>(level.from),
                         rates.begin() + static_cast<std::ptrdiff_t>(level.to)});
}

// The cliff's figures: the rate after it with its interval.
Interval AfterInterval(const SustainedResults& results) {
  // The cliff must be set, and both callers look before they call.
  return LevelInterval(results, results.levels.segments[*results.levels.cliff]);
}

// The time of the pass's last sample, which serves the read pass as well as the write. A pass
// without samples took 0 s, as back() on an empty list would be undefined.
double WriteSeconds(const PassResult& pass) {
  return pass.samples.empty() ? 0.0 : static_cast<double>(pass.samples.back().nanos) / 1e9;
}

// The average over the whole pass, not a level: 5,000,000,000 bytes in 2.5 s give 2,000,000,000
// bytes per second. A pass without a measured time gets 0 instead of a division by zero.
double PassRate(const PassResult& pass) {
  const double seconds = WriteSeconds(pass);
  return seconds > 0 ? static_cast<double>(pass.bytes) / seconds : 0.0;
}

std::string WriteLines(const SustainedResults& results) {
  const PassResult& write = *results.write;
  std::string text = "Written: " + PositionText(write.bytes) + " in " +
                     Seconds(WriteSeconds(write)) + ", " + RateText(PassRate(write)) + "\n";
  const auto& segments = results.levels.segments;
  // Without levels there is no cliff, step or end rate to tell of, and front() and back() below
  // need at least one segment.
  if (segments.empty()) return text;
  if (!results.levels.cliff) {
    text += "No cliff: the rate held at " + RateText(segments.front().rate) + " for all " +
            PositionText(write.bytes) + "\n";
  } else {
    // The cliff is the index of the segment that begins there. It has to be 1 or more, because the
    // fast phase's rate is read from the segment just before it.
    const std::size_t cliff = *results.levels.cliff;
    const Point at = Start(results, cliff);
    const Interval interval = AfterInterval(results);
    // The fast phase's size and time are the cliff's own position, so both count from the start of
    // the write.
    text += "Fast phase: " + RateText(segments[cliff - 1].rate) + " for " +
            PositionText(at.offset) + " (" + Seconds(at.seconds) + ")\n";
    text += "Cliff: at " + PositionText(at.offset) + ", " + Seconds(at.seconds) + "\n";
    text += "After the cliff: " + RateText(segments[cliff].rate) + " [" +
            FixedText(Mb(interval.low), 1) + ", " + FixedText(Mb(interval.high), 1) + "]\n";
  }
  for (const auto& [segment, kind] : Steps(results)) {
    const Point at = Start(results, segment);
    text += std::string("Step: ") + kind + " at " + PositionText(at.offset) + ", " +
            Seconds(at.seconds) + " to " + RateText(segments[segment].rate) + "\n";
  }
  // With a single segment the end rate would only repeat the level already given.
  if (segments.size() > 1) text += "End rate: " + RateText(segments.back().rate) + "\n";
  if (results.steady) {
    text += "Steady: stopped after " + PositionText(write.bytes) + ", the rate within the band\n";
  }
  if (results.wrapped) {
    text += "Stopped after " + PositionText(write.bytes) +
            ": the first block read back as a later one, the drive wraps\n";
  }
  return text;
}

// Puts into words the figures already worked out in results.surface. The slowest stretch is named
// even when no region counted as slow.
std::string SurfaceLines(const SustainedResults& results) {
  const SurfaceFigures& surface = results.surface;
  std::string text = "Read surface: min " + RateText(surface.min) + ", p1 " + RateText(surface.p1) +
                     ", p5 " + RateText(surface.p5) + ", p50 " + RateText(surface.p50) + "\n";
  for (const SlowRegion& region : surface.slow_regions) {
    text += "Slow region: " + PositionText(region.from) + " to " + PositionText(region.to) +
            " at " + RateText(region.rate) + "\n";
  }
  text += "Slowest stretch: at " + PositionText(surface.slowest_offset) + ", " +
          RateText(surface.slowest_rate) + "\n";
  return text;
}

// Results with a verdict must hold the read too, since the tally of what came back belongs to the
// read pass.
std::string VerifyLines(const SustainedResults& results) {
  const VerifyTally& tally = results.read->tally;
  const CapacityVerdict& verdict = *results.verdict;
  std::string text = "Verified: " + PositionText(verdict.verified) + ", good " +
                     PositionText(tally.good);
  // Only the kinds of damage that occurred are named, so with nothing damaged the line ends after
  // the good bytes.
  const std::pair<const char*, std::int64_t> kinds[] = {
      {"moved", tally.moved},          {"zeros", tally.zeros}, {"erased", tally.erased},
      {"flipped", tally.flipped},      {"stale", tally.stale}, {"garbage", tally.garbage},
      {"unreadable", tally.unreadable}};
  for (const auto& [name, bytes] : kinds) {
    if (bytes > 0) text += std::string(", ") + name + " " + PositionText(bytes);
  }
  // This counts bits, not bytes, so it is written as a plain number and not through PositionText.
  if (tally.flipped_bits > 0) text += " (" + std::to_string(tally.flipped_bits) + " bits)";
  text += "\n";
  // A negative first_bad means that no bad byte was found; 0 is a real offset and has to be shown.
  if (tally.first_bad >= 0) text += "First bad offset: " + std::to_string(tally.first_bad) + "\n";
  const std::string problem = VerdictProblem(results);
  text += "Verdict: " +
          (problem.empty() ? std::string("every byte read back as written") : problem) + "\n";
  return text;
}

// Unlike the text, the document keeps the kinds that are zero, and first_bad_offset even when it
// is negative, so a reader finds the same keys in each tally.
json TallyJson(const VerifyTally& tally) {
  return {{"good", tally.good},
          {"moved", tally.moved},
          {"zeros", tally.zeros},
          {"erased", tally.erased},
          {"flipped", tally.flipped},
          {"flipped_bits", tally.flipped_bits},
          {"stale", tally.stale},
          {"garbage", tally.garbage},
          {"unreadable", tally.unreadable},
          {"first_bad_offset", tally.first_bad},
          {"wrap_period", tally.wrap_period}};
}

json Rates(const std::vector<double>& rates) {
  // Starting from an explicit array makes an empty list come out as [] and not as null.
  json list = json::array();
  for (const double rate : rates) list.push_back(Mb(rate));
  return list;
}

// A position series: its stride in bytes and a rate a stride.
json Series(const PositionSeries& series) {
  return {{"bytes", series.stride}, {"mb_per_s", Rates(series.rates)}};
}

// Needs results.write to be set. Offsets are written in bytes and rates in MB/s, with the levels,
// the cliff and the steps each under a key of their own.
json WriteJson(const SustainedResults& results) {
  const PassResult& write = *results.write;
  json document = {{"bytes", write.bytes},
                   {"seconds", WriteSeconds(write)},
                   {"mb_per_s", Mb(PassRate(write))},
                   {"slices_mb_per_s", Rates(results.slices)},
                   {"strides", Series(results.write_series)},
                   {"per_gib", Series(results.write_per_gib)}};
  // A negative failed_at means that no write failed; both keys are then left out, so their
  // presence alone tells of a failure.
  if (write.failed_at >= 0) {
    document["failed_at"] = write.failed_at;
    document["full"] = write.full;
  }
  json segments = json::array();
  for (const RateSegment& segment : results.levels.segments) {
    const Interval interval = LevelInterval(results, segment);
    // The two bounds become a JSON array, while the outer list becomes an object: the library
    // makes an object only of a list whose elements are all pairs that start with a string.
    segments.push_back(
        {{"from", static_cast<std::int64_t>(segment.from) * results.write_series.stride},
         {"to", static_cast<std::int64_t>(segment.to) * results.write_series.stride},
         {"mb_per_s", Mb(segment.rate)},
         {"interval", {Mb(interval.low), Mb(interval.high)}}});
  }
  document["segments"] = std::move(segments);
  // "found" is there in either case, so a reader can test it before asking for the keys that exist
  // only with a cliff.
  json cliff = {{"found", results.levels.cliff.has_value()}};
  if (results.levels.cliff) {
    const std::size_t at = *results.levels.cliff;
    const Point point = Start(results, at);
    const Interval interval = AfterInterval(results);
    cliff["offset"] = point.offset;
    cliff["seconds"] = point.seconds;
    cliff["fast_mb_per_s"] = Mb(results.levels.segments[at - 1].rate);
    cliff["after_mb_per_s"] = Mb(results.levels.segments[at].rate);
    cliff["after_interval"] = {Mb(interval.low), Mb(interval.high)};
  }
  // The end rate doesn't depend on a cliff: it is written whenever there is a level, also beside
  // "found": false.
  if (!results.levels.segments.empty()) {
    cliff["end_mb_per_s"] = Mb(results.levels.segments.back().rate);
  }
  document["cliff"] = std::move(cliff);
  json steps = json::array();
  for (const auto& [segment, kind] : Steps(results)) {
    const Point point = Start(results, segment);
    steps.push_back({{"offset", point.offset},
                     {"seconds", point.seconds},
                     {"mb_per_s", Mb(results.levels.segments[segment].rate)},
                     {"kind", kind}});
  }
  document["steps"] = std::move(steps);
  document["steady_stop"] = results.steady;
  document["wrap_stop"] = results.wrapped;
  return document;
}

// Needs results.read to be set. The pass's own size, time and average stand beside the surface
// figures, which come from results.surface.
json SurfaceJson(const SustainedResults& results) {
  const SurfaceFigures& surface = results.surface;
  json regions = json::array();
  for (const SlowRegion& region : surface.slow_regions) {
    regions.push_back({{"from", region.from}, {"to", region.to}, {"mb_per_s", Mb(region.rate)}});
  }
  return {{"bytes", results.read->bytes},
          {"seconds", WriteSeconds(*results.read)},
          {"mb_per_s", Mb(PassRate(*results.read))},
          {"min", Mb(surface.min)},
          {"p1", Mb(surface.p1)},
          {"p5", Mb(surface.p5)},
          {"p50", Mb(surface.p50)},
          {"slow_regions", std::move(regions)},
          {"slowest_stretch",
           {{"offset", surface.slowest_offset}, {"mb_per_s", Mb(surface.slowest_rate)}}},
          {"strides", Series(results.read_series)},
          {"per_gib", Series(results.read_per_gib)}};
}

}  // namespace

// An empty surface_of marks a test that writes; otherwise the line speaks of reading the surface
// of a file already there.
std::string SustainedHeading(const SustainedInputs& run, const SustainedPlace& place) {
  std::string text = std::string(run.surface_of.empty() ? "Sustained" : "Surface") + ": " +
                     (run.direct ? "direct I/O" : "buffered I/O") + ", " +
                     PositionText(run.block_size) + " blocks, Q" + std::to_string(run.queue_depth) +
                     ", " + PositionText(place.size) +
                     (run.surface_of.empty() ? " written in " : " read from ") + place.file + " (" +
                     place.file_system + ")";
  // The margin is named only for a write with neither a device nor a size given.
  if (run.surface_of.empty() && run.device.empty() && !run.size) {
    text += ", " + PositionText(place.margin) + " kept free";
  }
  return text + "\n";
}

std::string RateText(double bytes_per_second) {
  return FixedText(Mb(bytes_per_second), 1) + " MB/s";
}

// A part that did not run adds nothing, so results without any part give an empty string.
std::string SustainedText(const SustainedResults& results) {
  std::string text;
  if (results.write) text += WriteLines(results);
  if (results.read) text += SurfaceLines(results);
  if (results.verdict) text += VerifyLines(results);
  return text;
}

// The text has no full stop and no line break, because CheckProblem and VerifyLines each put it
// into a line of their own.
std::string VerdictProblem(const SustainedResults& results) {
  if (!results.verdict) return "";
  const CapacityVerdict& verdict = *results.verdict;
  const VerifyTally& tally = results.read->tally;
  // verdict.real is read according to the kind: the bytes kept for a wrap, the first lost offset
  // and also the bytes kept for a bad tail, the offset of the refusal for a drive full early. With
  // a bad tail and real = 1000, bytes 0 to 999 are kept and the loss begins at offset 1000.
  switch (verdict.kind) {
    case VerdictKind::Good: return "";
    case VerdictKind::Wrap:
      return "the drive wraps: it reads back the data of later offsets, so it keeps only " +
             std::to_string(verdict.real) + " bytes (" + PositionText(verdict.real) + ")";
    case VerdictKind::BadTail:
      return "everything from offset " + std::to_string(verdict.real) +
             " on is lost: the drive keeps only " + PositionText(verdict.real);
    case VerdictKind::Scattered:
      return std::to_string(tally.Bad()) + " bytes read back wrong, the first at offset " +
             std::to_string(tally.first_bad);
    case VerdictKind::FullEarly:
      return "the drive refused writes at offset " + std::to_string(verdict.real) +
             " while it claimed " + PositionText(verdict.apparent) + " free";
  }
  // Reached only by a value outside the kinds named above, since each case returns.
  return "";
}

// The error text decides, not failed_at: without it there are no lines, even if `full` is set.
std::vector<std::string> WriteProblems(const SustainedResults& results) {
  if (!results.write || results.write->error.empty()) return {};
  std::vector<std::string> lines{results.write->error};
  if (results.write->full) lines.push_back("The drive was full before the size asked for.");
  return lines;
}

std::string CheckProblem(const SustainedResults& results) {
  const std::string problem = VerdictProblem(results);
  // An empty problem has to stay empty, so that a caller can test the result for a failure.
  return problem.empty() ? "" : "The drive failed the check: " + problem + ".";
}

nlohmann::ordered_json SustainedDocument(const SustainedInputs& run, const std::string& size_text,
                                         const SustainedResults& results,
                                         const std::string& error, const RunFacts& facts,
                                         const std::string& tool) {
  // The library's ordered_json keeps keys in the order they are set, so the order of the
  // statements here is the order in the document. Times held in nanoseconds are written as
  // seconds: 500,000,000 becomes 0.5.
  json inputs = {{"mode", "sustained"},
                 {"size", size_text},
                 {"margin", results.place.margin},
                 {"block_size", run.block_size},
                 {"queue_depth", run.queue_depth},
                 {"slice_seconds", static_cast<double>(run.slice_nanos) / 1e9},
                 {"direct", run.direct},
                 {"verify", run.verify},
                 {"file", results.place.file},
                 {"file_system", results.place.file_system},
                 {"free_bytes", results.place.free_bytes}};
  // The key is left out when the band is 0 or less, so its presence tells that stopping on a
  // steady rate was asked for.
  if (run.steady_band > 0) {
    inputs["until_steady"] = {{"band", run.steady_band},
                              {"window_seconds",
                               static_cast<double>(run.steady_window_nanos) / 1e9}};
  }
  json document = {{"inputs", std::move(inputs)},
                   {"metadata", MetadataJson(tool, facts, run.direct)},
                   {"phases", json::array()}};
  // The strides as the passes of two phases, so that compare takes two sustained runs.
  const auto phase = [&](const char* label, const PositionSeries& series) {
    // Writes into `document`, which must already hold its "phases" array. A series of three
    // strides becomes one phase with three passes.
    json passes = json::array();
    // The doubled braces make each pass an object with one key; a single pair would become an
    // array of two elements.
    for (const double rate : series.rates) passes.push_back({{"mb_per_s", Mb(rate)}});
    document["phases"].push_back(
        {{"label", label}, {"buffer_size", run.block_size}, {"passes", std::move(passes)}});
  };
  if (results.write) {
    phase("sustained write", results.write_series);
    document["write"] = WriteJson(results);
  }
  if (results.read) {
    phase("sustained read", results.read_series);
    document["surface"] = SurfaceJson(results);
  }
  if (results.verdict) {
    // The capacities and the verdict's name join the tally's counts in one flat object.
    json verify = TallyJson(results.read->tally);
    verify["bytes_verified"] = results.verdict->verified;
    verify["apparent_capacity"] = results.verdict->apparent;
    verify["real_capacity"] = results.verdict->real;
    verify["verdict"] = VerdictName(results.verdict->kind);
    document["verify"] = std::move(verify);
  }
  if (!error.empty()) document["error"] = error;
  return document;
}

std::string SustainedCsv(const SustainedInputs& run, const SustainedResults& results) {
  std::string text = "t,bytes,mb_per_s\n";
  // The rows count in this length, so run must be the inputs the slices were measured with.
  const double slice = static_cast<double>(run.slice_nanos) / 1e9;
  double bytes = 0;
  for (std::size_t i = 0; i < results.slices.size(); ++i) {
    // Slices hold rates, so each adds its rate times its length: 200,000,000 bytes per second over
    // 0.5 s adds 100,000,000. The column is a running total, and t is the end of the slice, so the
    // first row stands at 0.5 and not at 0.
    bytes += results.slices[i] * slice;
    char row[96];
    std::snprintf(row, sizeof row, "%.3f,%.0f,%.3f\n", slice * static_cast<double>(i + 1), bytes,
                  Mb(results.slices[i]));
    text += row;
  }
  // The rate over each whole GiB, written and read, as a second table after a blank line.
  const std::vector<double>& written = results.write_per_gib.rates;
  const std::vector<double>& read = results.read_per_gib.rates;
  // The longer list sets the number of rows, so a run that only read, or read further than it
  // wrote, still gets all of them.
  const std::size_t gibs = std::max(written.size(), read.size());
  if (gibs > 0) text += "\ngib,write_mb_per_s,read_mb_per_s\n";
  const auto cell = [](const std::vector<double>& rates, std::size_t i) {
    // A GiB that one pass did not reach leaves its cell empty, which keeps the commas in place:
    // two GiB written and one read end in a row "2,<rate>,".
    return i < rates.size() ? FixedText(Mb(rates[i]), 3) : "";
  };
  for (std::size_t i = 0; i < gibs; ++i) {
    text += std::to_string(i + 1) + "," + cell(written, i) + "," + cell(read, i) + "\n";
  }
  return text;
}

}  // namespace korvex
