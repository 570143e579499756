#include "engine/FleetStatistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvex {
namespace {

constexpr double kMadScale = 1.4826;    // makes the MAD estimate sigma for normal data
constexpr double kOutlierScore = 3.5;   // Iglewicz and Hoaglin's cut-off
constexpr double kLeastDeviation = 0.05;  // of the median
constexpr double kLeastRate = 1e-9;     // MB/s: a rate of 0 taken as this on the log scale
constexpr double kBytesPerMb = 1e6;
constexpr double kNsPerSecond = 1e9;

double MbPerSecond(double bytes, std::int64_t ns) {
  return bytes / kBytesPerMb / (static_cast<double>(ns) / kNsPerSecond);
}

// The bytes of `spans` that fall within [from, to], a cut pass in proportion.
double BytesWithin(const std::vector<PassSpan>& spans, std::int64_t from, std::int64_t to) {
  double bytes = 0;
  for (const PassSpan& span : spans) {
    const std::int64_t low = std::max(span.start_ns, from);
    const std::int64_t high = std::min(span.end_ns, to);
    if (high <= low) continue;
    const std::int64_t length = span.end_ns - span.start_ns;
    bytes += static_cast<double>(span.bytes) * static_cast<double>(high - low) /
             static_cast<double>(length);
  }
  return bytes;
}

// 1.4826 x the median absolute deviation of `values` from their median.
double ScaledMad(const std::vector<double>& values) {
  const double median = Median(values);
  std::vector<double> deviations;
  for (const double value : values) deviations.push_back(std::fabs(value - median));
  return kMadScale * Median(deviations);
}

}  // namespace

const char* HostVerdictText(HostVerdict verdict) {
  switch (verdict) {
    case HostVerdict::Ok:
      return "ok";
    case HostVerdict::Slow:
      return "slow";
    case HostVerdict::Fast:
      return "fast";
  }
  return "";
}

std::optional<FleetPhaseFigures> JudgeHosts(const std::vector<RateStatistics>& hosts) {
  if (hosts.size() < kFewestJudgedHosts) return std::nullopt;
  std::vector<double> means;
  for (const RateStatistics& host : hosts) means.push_back(host.mean);
  FleetPhaseFigures figures{Median(means), ScaledMad(means), {}};
  const double m = figures.median;
  // The score is taken on the logarithms of the rates: rates are ratios (half the median is as
  // far off as twice it), and on the rates themselves a fleet whose healthy hosts scatter by a
  // third has 3.5 scaled MADs past the median itself, so no host could ever be slow.
  std::vector<double> logs;
  for (const double mean : means) logs.push_back(std::log(std::max(mean, kLeastRate)));
  const double log_mad = ScaledMad(logs);
  const double log_m = std::log(std::max(m, kLeastRate));
  for (const RateStatistics& host : hosts) {
    HostJudgement judgement{m != 0 ? (host.mean - m) / m : 0, std::nullopt, HostVerdict::Ok};
    if (log_mad > 0) {
      judgement.robust_z = (std::log(std::max(host.mean, kLeastRate)) - log_m) / log_mad;
    }
    const bool beyond_score = !judgement.robust_z || std::fabs(*judgement.robust_z) > kOutlierScore;
    const bool beyond_floor = std::fabs(judgement.deviation) > kLeastDeviation;
    const bool below = !host.interval || host.interval->high < m;
    const bool above = !host.interval || host.interval->low > m;
    if (beyond_score && beyond_floor) {
      if (host.mean < m && below) judgement.verdict = HostVerdict::Slow;
      if (host.mean > m && above) judgement.verdict = HostVerdict::Fast;
    }
    figures.judgements.push_back(judgement);
  }
  return figures;
}

SharedFigures DescribeShared(const std::vector<std::vector<PassSpan>>& hosts) {
  constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
  std::int64_t first_start = kNever, last_end = -kNever, latest_start = -kNever,
               earliest_end = kNever;
  double bytes = 0;
  for (const std::vector<PassSpan>& spans : hosts) {
    if (spans.empty()) continue;
    std::int64_t start = kNever, end = -kNever;
    for (const PassSpan& span : spans) {
      start = std::min(start, span.start_ns);
      end = std::max(end, span.end_ns);
      bytes += static_cast<double>(span.bytes);
    }
    first_start = std::min(first_start, start);
    last_end = std::max(last_end, end);
    latest_start = std::max(latest_start, start);
    earliest_end = std::min(earliest_end, end);
  }
  SharedFigures figures{0, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}};
  if (first_start == kNever || last_end <= first_start) return figures;
  figures.aggregate = MbPerSecond(bytes, last_end - first_start);
  if (earliest_end <= latest_start) return figures;
  figures.window_ns = earliest_end - latest_start;
  double sum = 0, squares = 0, in_window = 0;
  std::size_t counted = 0;
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    if (hosts[i].empty()) continue;
    const double host_bytes = BytesWithin(hosts[i], latest_start, earliest_end);
    const HostShare share{i, MbPerSecond(host_bytes, figures.window_ns)};
    in_window += host_bytes;
    sum += share.mb_per_s;
    squares += share.mb_per_s * share.mb_per_s;
    ++counted;
    figures.shares.push_back(share);
    if (!figures.slowest || share.mb_per_s < figures.slowest->mb_per_s) figures.slowest = share;
    if (!figures.fastest || share.mb_per_s > figures.fastest->mb_per_s) figures.fastest = share;
  }
  figures.stonewall = MbPerSecond(in_window, figures.window_ns);
  figures.jain = squares > 0 ? sum * sum / (static_cast<double>(counted) * squares) : 1.0;
  return figures;
}

}  // namespace korvex
