// What the profiles window shows of a test's figures: the cell's figure in the chosen unit, its
// tooltip with the interval, the facts line of the target folder, and the copy text. The figures
// are those of the console host's profile report: the mean of the passes' MB/s as the engine's
// statistics give it, in transfers of the test's block per second, and the mean latency.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/profile/ProfileRunner.h"
#include "engine/results/RunFacts.h"

namespace korvex {

enum class FigureUnit { MegabytesPerSecond, GigabytesPerSecond, Iops, Microseconds };

// "MB/s", "GB/s", "IOPS", "µs" (UTF-8), in that order.
const std::vector<FigureUnit>& FigureUnits();
std::string UnitName(FigureUnit unit);
std::optional<FigureUnit> FindUnit(const std::string& name);

// The figure in the unit, none where the report gives none (latency of a sequential test).
std::optional<double> FigureOf(const TestFigures& figures, FigureUnit unit);
// The figure as the cell shows it: 2 decimals in MB/s, 3 in GB/s, none in IOPS, 1 in µs; "–"
// where there is none; " *" after it when the interval means little.
std::string FigureText(const TestFigures& figures, FigureUnit unit);
// "SEQ1M Q8T1 read: mean 8224.59 MB/s of 5 passes (best 8268.27)", the interval, the spread,
// the latency and a warning, one a line.
std::string FigureToolTip(const TestFigures& figures, FigureUnit unit);

// "ext4 on /dev/vda · QEMU HARDDISK · 41.2 GB free"; "The folder does not exist." for a place
// that can't be looked at.
std::string PlaceText(const PlaceFacts& place);

// The results as text to paste: a banner, one section per direction with a line per test (rate,
// IOPS, latency and the interval), and a footer of what ran where.
struct ProfileSummary {
  std::string profile;
  std::string test_size;  // "1 GiB"
  int passes;
  int seconds;
  bool direct;
  RunFacts facts;
  std::vector<TestFigures> results;
  bool stopped;
};
std::string SummaryText(const ProfileSummary& summary);

}  // namespace korvex
