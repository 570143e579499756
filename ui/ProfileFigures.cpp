/*
 * Turns a test's passes and latencies into the words and numbers that the window shows and copies.
 * StatisticsOf works the statistics out from the passes again on each call. The rates stay in MB/s
 * through that step and are changed to another unit and rounded only when printed, so the cell,
 * its tooltip and the copied text start from the same mean. Nothing is kept between calls but the
 * constant list of units.
 */
#include "ui/ProfileFigures.h"

#include <cstdio>

#include "engine/RateStatistics.h"
#include "platform/values/Units.h"
#include "reports/ProfileReport.h"

namespace korvex {
namespace {

constexpr double kNanosPerMicro = 1000;
constexpr char kLine[] =
    "------------------------------------------------------------------------------\n";

// snprintf cuts a text longer than 511 bytes to fit the buffer. The arguments go through C
// varargs, so a std::string has to be passed as c_str() and each argument must have the type its
// conversion names.
std::string Printed(const char* format, auto... values) {
  char text[512];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

RateStatistics StatisticsOf(const TestFigures& figures) {
  std::vector<double> rates;
  for (const PassFigures& pass : figures.passes) rates.push_back(pass.MegabytesPerSecond());
  return DescribeRates(rates);
}

// A rate of MB/s in the unit (the rate units only).
double RateIn(double mb_per_s, const TestFigures& figures, FigureUnit unit) {
  if (unit == FigureUnit::GigabytesPerSecond) return mb_per_s / 1000;
  // The product is a double before the division, so the fraction is kept: 100 MB/s in blocks of
  // 4096 bytes are 100,000,000 / 4096 = 24414.06 transfers a second.
  if (unit == FigureUnit::Iops) return mb_per_s * kMegabyte / figures.test.block_size;
  return mb_per_s;
}

std::string Number(double value, FigureUnit unit) {
  switch (unit) {
    case FigureUnit::MegabytesPerSecond: return Printed("%.2f", value);
    case FigureUnit::GigabytesPerSecond: return Printed("%.3f", value);
    case FigureUnit::Iops: return Printed("%.0f", value);
    case FigureUnit::Microseconds: return Printed("%.1f", value);
  }
  // Reached only by a value outside the enum. A new unit needs a case here and in UnitName, and a
  // place in FigureUnits.
  return {};
}

}  // namespace

const std::vector<FigureUnit>& FigureUnits() {
  static const std::vector<FigureUnit> units = {FigureUnit::MegabytesPerSecond,
                                                FigureUnit::GigabytesPerSecond, FigureUnit::Iops,
                                                FigureUnit::Microseconds};
  return units;
}

std::string UnitName(FigureUnit unit) {
  switch (unit) {
    case FigureUnit::MegabytesPerSecond: return "MB/s";
    case FigureUnit::GigabytesPerSecond: return "GB/s";
    case FigureUnit::Iops: return "IOPS";
    case FigureUnit::Microseconds: return "\u00b5s";
  }
  return {};
}

std::optional<FigureUnit> FindUnit(const std::string& name) {
  for (const FigureUnit unit : FigureUnits()) {
    // Names are compared byte for byte, so a saved unit has to be spelled as UnitName gives it;
    // "mb/s" finds none.
    if (UnitName(unit) == name) return unit;
  }
  return std::nullopt;
}

std::optional<double> FigureOf(const TestFigures& figures, FigureUnit unit) {
  if (unit != FigureUnit::Microseconds) return RateIn(StatisticsOf(figures).mean, figures, unit);
  if (!ShowsLatency(figures.test)) return std::nullopt;
  // The mean comes in nanoseconds: 85,300 gives 85.3.
  return figures.Latency().MeanNanos() / kNanosPerMicro;
}

std::string FigureText(const TestFigures& figures, FigureUnit unit) {
  const std::optional<double> figure = FigureOf(figures, unit);
  if (!figure) return "\u2013";
  // The warning is an empty C string when there is none, so its first character decides. It is the
  // rates' warning, so a latency cell gets the star too when its test's rates are doubtful.
  return Number(*figure, unit) + (*StatisticsOf(figures).warning != '\0' ? " *" : "");
}

std::string FigureToolTip(const TestFigures& figures, FigureUnit unit) {
  const RateStatistics statistics = StatisticsOf(figures);
  // The rates in the unit; latency's own unit shows them in MB/s.
  const FigureUnit rate_unit = unit == FigureUnit::Microseconds ? FigureUnit::MegabytesPerSecond
                                                                : unit;
  const auto rate = [&](double mb_per_s) {
    return Number(RateIn(mb_per_s, figures, rate_unit), rate_unit);
  };
  const std::string name = UnitName(rate_unit);
  std::string tip = PhaseLabel(figures) + ": mean " +
                    rate(statistics.mean) + " " + name + " of " +
                    std::to_string(statistics.passes) +
                    (statistics.passes == 1 ? " pass" : " passes") + " (best " +
                    rate(statistics.max) + ")";
  // The interval and the spread are optional values; each gets its line only when the statistics
  // hold one.
  if (statistics.interval) {
    tip += "\n95% interval of the mean: " + rate(statistics.interval->low) + " to " +
           rate(statistics.interval->high) + " " + name;
  }
  if (statistics.relative_spread) {
    tip += Printed("\nSpread of the passes: %.1f%%", *statistics.relative_spread * 100);
  }
  if (figures.direction == Direction::Mixed) {
    for (const Direction part : {Direction::Read, Direction::Write}) {
      // Part gives one direction of the mixed test as figures of its own, so the same statistics
      // and conversion serve both lines.
      const TestFigures alone = figures.Part(part);
      tip += std::string(part == Direction::Read ? "\nReads" : "\nWrites") + ": mean " +
             rate(StatisticsOf(alone).mean) + " " + name +
             Printed(", latency %.1f \u00b5s", alone.Latency().MeanNanos() / kNanosPerMicro);
    }
  }
  if (ShowsLatency(figures.test)) {
    const LatencyHistogram latency = figures.Latency();
    tip += Printed("\nLatency: mean %.1f \u00b5s, p50 %.1f, p99 %.1f, p99.9 %.1f \u00b5s",
                   latency.MeanNanos() / kNanosPerMicro, latency.Percentile(50) / kNanosPerMicro,
                   latency.Percentile(99) / kNanosPerMicro,
                   latency.Percentile(99.9) / kNanosPerMicro);
  } else if (unit == FigureUnit::Microseconds) {
    // Said only when latency is the chosen unit, where the cell shows a dash; in a rate unit the
    // line is left out.
    tip += "\nLatency is reported for the random tests.";
  }
  const std::string warning = statistics.warning;
  if (warning == "few") tip += "\nFew passes: the interval means little.";
  if (warning == "noisy") tip += "\nNoisy: the interval is wider than a tenth of the mean.";
  return tip;
}

std::string PlaceText(const PlaceFacts& place) {
  if (!place.file_system) return "The folder does not exist.";
  const FileSystemFacts& facts = *place.file_system;
  std::string text = facts.type + " on " + facts.source;
  if (facts.device) {
    text += " \u00b7 " + (facts.device->model.empty() ? "no model given" : facts.device->model);
    // The first test asks whether the kind of drive is known, the second what it is; without the
    // first, an empty optional would be read.
    if (facts.device->rotational) text += *facts.device->rotational ? ", HDD" : ", SSD";
  }
  // A negative count is left out, not shown. The divisor is 1e9, so 41,200,000,000 bytes read
  // "41.2 GB free".
  if (facts.free_bytes >= 0) {
    text += Printed(" \u00b7 %.1f GB free", static_cast<double>(facts.free_bytes) / 1e9);
  }
  if (!facts.in_memory.empty()) {
    text += " \u00b7 " + facts.in_memory +
            " keeps its data in memory: direct I/O is refused, measure through the page cache";
  }
  return text;
}

std::string SummaryText(const ProfileSummary& summary) {
  std::string text = std::string(kLine) + "Korvex - drive profile\n" + kLine;
  if (summary.stopped) text += "Stopped before the end.\n";
  text += "* MB/s = 1,000,000 bytes/s, MiB = 1,048,576 bytes, KiB = 1,024 bytes\n"
          "* Mean of the passes with its 95% interval; latency from queueing to completion\n";
  // The results are gone through once per direction and the lines gathered first, so a direction
  // without tests gets no heading.
  for (const auto direction : {Direction::Read, Direction::Write, Direction::Mixed}) {
    std::string lines;
    unsigned reads = 0;  // a mixed test's share of reads
    for (const TestFigures& figures : summary.results) {
      if (figures.direction != direction) continue;
      const ProfileTest& test = figures.test;
      // The section has one heading, with the read share of its last test; the profiles window
      // gives each mixed test the same share.
      reads = test.read_percent;
      const RateStatistics statistics = StatisticsOf(figures);
      // Whole mebibytes are given in MiB, other sizes in KiB: 1,048,576 gives "1MiB", 1,572,864
      // gives "1536KiB".
      const std::string block = test.block_size % kMebibyte == 0
                                    ? std::to_string(test.block_size / kMebibyte) + "MiB"
                                    : std::to_string(test.block_size / 1024) + "KiB";
      const std::string interval =
          statistics.interval ? Printed(" (%.2f to %.2f)", statistics.interval->low,
                                        statistics.interval->high)
                              : "";
      lines += Printed("  %-3s %7s (Q=%3u, T=%2u): %9.3f MB/s [%9.1f IOPS] <%9.2f us>%s\n",
                       test.random ? "RND" : "SEQ", block.c_str(), test.queue_depth,
                       test.threads, statistics.mean,
                       RateIn(statistics.mean, figures, FigureUnit::Iops),
                       figures.Latency().MeanNanos() / kNanosPerMicro, interval.c_str());
    }
    if (lines.empty()) continue;
    if (direction == Direction::Mixed) {
      text += Printed("\n[Mix] Read %u%% / Write %u%%\n", reads, 100 - reads) + lines;
    } else {
      text += std::string("\n[") + (direction == Direction::Read ? "Read" : "Write") + "]\n" +
              lines;
    }
  }
  text += "\nProfile: " + summary.profile + "\n   Test: " + summary.test_size +
          Printed(" (x%d, %d s each)", summary.passes, summary.seconds) + " [" +
          PlaceText(summary.facts.temp_folder) + "]\n   Mode: " +
          (summary.direct ? "direct I/O" : "through the page cache") +
          "\n   Date: " + summary.facts.started + "\n System: " + summary.facts.host + ", " +
          summary.facts.kernel + "\n";
  return text;
}

}  // namespace korvex
