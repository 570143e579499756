/*
 * Rebuilds a sustained test's results from its JSON document, turning the document's MB/s and byte
 * offsets back into bytes per second and stride indexes. LoadSustained fetches and parses the text
 * by name, then hands it to ReadSustained, which checks the mode and turns a JSON error raised by
 * Read into UnreadableRun. Read goes through the inputs, the write, the surface and the check in
 * that order, as later parts use what earlier ones have set.
 */
#include "reports/SustainedReadBack.h"

#include <nlohmann/json.hpp>

#include "platform/values/Units.h"
#include "reports/StoredRun.h"
#include "reports/SustainedReport.h"

namespace korvex {
namespace {

using json = nlohmann::ordered_json;

// MB/s to bytes per second: 1.5 gives 1,500,000.
double Rate(const json& mb_per_s) { return mb_per_s.get<double>() * kMegabyte; }

// A pass of the document: its bytes, and its seconds as the one sample its rate is read from.
PassResult Pass(const json& pass) {
  PassResult result;
  result.bytes = pass.at("bytes").get<std::int64_t>();
  result.samples.push_back(
      {static_cast<std::int64_t>(pass.at("seconds").get<double>() * 1e9), result.bytes});
  return result;
}

// A series of strides; each stride's end in seconds from the rates (a stride's bytes over its
// rate), as the write's time axis marks its levels.
PositionSeries Series(const json& strides) {
  PositionSeries series;
  series.stride = strides.at("bytes").get<std::int64_t>();
  double seconds = 0;
  for (const json& rate : strides.at("mb_per_s")) {
    series.rates.push_back(Rate(rate));
    // Strides of 100 MB at 200 and then 50 MB/s end at 0.5 and 2.5 seconds. A stride with rate 0
    // adds no time, which avoids a division by zero and keeps one end for each rate.
    seconds += series.rates.back() > 0 ? static_cast<double>(series.stride) / series.rates.back() : 0;
    series.ends.push_back(seconds);
  }
  return series;
}

// Names are compared with what VerdictName gives, not spelt out again here, so the two can't drift
// apart. A new kind has to join this list to be read back.
VerdictKind KindNamed(const std::string& name) {
  for (const VerdictKind kind : {VerdictKind::Good, VerdictKind::Wrap, VerdictKind::BadTail,
                                 VerdictKind::Scattered, VerdictKind::FullEarly}) {
    if (name == VerdictName(kind)) return kind;
  }
  return VerdictKind::Good;
}

SustainedReadBack Read(const json& document) {
  SustainedReadBack stored;
  const json& inputs = document.at("inputs");
  SustainedInputs& run = stored.inputs;
  run.block_size = inputs.at("block_size").get<std::uint32_t>();
  run.queue_depth = inputs.at("queue_depth").get<unsigned>();
  run.direct = inputs.at("direct").get<bool>();
  run.verify = inputs.at("verify").get<bool>();
  stored.slice_seconds = inputs.at("slice_seconds").get<double>();
  run.slice_nanos = static_cast<std::int64_t>(stored.slice_seconds * 1e9);
  SustainedResults& results = stored.results;
  results.place.file = inputs.at("file").get<std::string>();
  results.place.file_system = inputs.at("file_system").get<std::string>();
  results.place.free_bytes = inputs.at("free_bytes").get<std::int64_t>();
  results.place.margin = inputs.at("margin").get<std::int64_t>();
  // The 0 only marks that a size was given; the bytes the run covered replace it once the write
  // and the surface are read. For "fill" the size stays as SustainedInputs starts it.
  if (inputs.at("size").get<std::string>() != "fill") run.size = 0;
  if (document.contains("write")) {
    const json& write = document["write"];
    results.write = Pass(write);
    // Members read with value() may be missing from the document and then take the default given;
    // those read with at() must be there.
    results.write->full = write.value("full", false);
    results.write->failed_at = write.value("failed_at", std::int64_t{-1});
    for (const json& slice : write.at("slices_mb_per_s")) results.slices.push_back(Rate(slice));
    results.write_series = Series(write.at("strides"));
    if (write.contains("per_gib")) results.write_per_gib = Series(write["per_gib"]);
    // At least 1, as the offsets below are divided by it.
    const std::int64_t stride = std::max<std::int64_t>(1, results.write_series.stride);
    for (const json& segment : write.at("segments")) {
      // With strides of 1,000,000 bytes, a segment from 4,000,000 to 9,000,000 becomes strides 4
      // to 9.
      results.levels.segments.push_back(
          {static_cast<std::size_t>(segment.at("from").get<std::int64_t>() / stride),
           static_cast<std::size_t>(segment.at("to").get<std::int64_t>() / stride),
           Rate(segment.at("mb_per_s"))});
    }
    const json& cliff = write.at("cliff");
    if (cliff.at("found").get<bool>()) {
      // The document gives the cliff as a byte offset, the results as the index of the segment
      // starting there. The segments must be in place before this search, and without a match no
      // cliff is set.
      const auto at = static_cast<std::size_t>(cliff.at("offset").get<std::int64_t>() / stride);
      for (std::size_t i = 0; i < results.levels.segments.size(); ++i) {
        if (results.levels.segments[i].from == at) results.levels.cliff = i;
      }
    }
    results.steady = write.value("steady_stop", false);
    results.wrapped = write.value("wrap_stop", false);
    results.place.size = results.write->bytes;
  }
  if (document.contains("surface")) {
    const json& surface = document["surface"];
    results.read = Pass(surface);
    results.read_series = Series(surface.at("strides"));
    if (surface.contains("per_gib")) results.read_per_gib = Series(surface["per_gib"]);
    SurfaceFigures& figures = results.surface;
    figures.min = Rate(surface.at("min"));
    figures.p1 = Rate(surface.at("p1"));
    figures.p5 = Rate(surface.at("p5"));
    figures.p50 = Rate(surface.at("p50"));
    for (const json& region : surface.at("slow_regions")) {
      figures.slow_regions.push_back({region.at("from").get<std::int64_t>(),
                                      region.at("to").get<std::int64_t>(),
                                      Rate(region.at("mb_per_s"))});
    }
    figures.slowest_offset = surface.at("slowest_stretch").at("offset").get<std::int64_t>();
    figures.slowest_rate = Rate(surface.at("slowest_stretch").at("mb_per_s"));
    // After a write the size is already the bytes written, and the read must not replace it.
    if (!results.write) results.place.size = results.read->bytes;
  }
  // The tally belongs to the read pass, so the surface has to be read before the check.
  if (document.contains("verify") && results.read) {
    const json& verify = document["verify"];
    VerifyTally& tally = results.read->tally;
    // Each pair ties a member's name to the field it fills; first_bad_offset is the one whose
    // field is named differently. A missing member raises a JSON error through at().
    for (const auto& [name, member] :
         {std::pair{"good", &tally.good}, std::pair{"moved", &tally.moved},
          std::pair{"zeros", &tally.zeros}, std::pair{"erased", &tally.erased},
          std::pair{"flipped", &tally.flipped}, std::pair{"flipped_bits", &tally.flipped_bits},
          std::pair{"stale", &tally.stale}, std::pair{"garbage", &tally.garbage},
          std::pair{"unreadable", &tally.unreadable},
          std::pair{"first_bad_offset", &tally.first_bad},
          std::pair{"wrap_period", &tally.wrap_period}}) {
      *member = verify.at(name).get<std::int64_t>();
    }
    results.verdict = CapacityVerdict{KindNamed(verify.at("verdict").get<std::string>()),
                                      verify.at("bytes_verified").get<std::int64_t>(),
                                      verify.at("apparent_capacity").get<std::int64_t>(),
                                      verify.at("real_capacity").get<std::int64_t>()};
  }
  // The heading is made from the inputs and the place, so both must be complete by now, the size
  // included. Its last character is cut off.
  if (run.size) run.size = results.place.size;
  const std::string heading = SustainedHeading(run, results.place);
  stored.heading = heading.substr(0, heading.size() - 1);
  return stored;
}

}  // namespace

SustainedReadBack LoadSustained(const std::string& name) {
  // Text that isn't JSON becomes a discarded value instead of an exception, and ReadSustained
  // refuses it as no object.
  return ReadSustained(json::parse(StoredDocumentText(name), nullptr, false), name);
}

// The name serves only the error messages; nothing is opened by it here.
SustainedReadBack ReadSustained(const json& document, const std::string& name) {
  if (!document.is_object() || !document.contains("inputs") ||
      document["inputs"].value("mode", "") != "sustained") {
    throw UnreadableRun(name + " is not a sustained test's document");
  }
  try {
    return Read(document);
  } catch (const json::exception& failure) {
    throw UnreadableRun(name + " is not a sustained test's document: " + failure.what());
  }
}

}  // namespace korvex
