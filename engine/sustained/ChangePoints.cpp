/*
 * Splits a rate series into levels and finds the lasting drop among them. FindLevels takes logs,
 * so that equal ratios become equal distances, and lets Pelt propose boundaries. Merge and
 * DropTransients then erase boundaries from the same list, and Segments recomputes the medians
 * from it after each change. The rates stay logarithms until FindLevels turns them back just
 * before it looks for the cliff.
 */
#include "engine/sustained/ChangePoints.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <queue>

namespace korvex {
namespace {

constexpr double kPenaltyPerLnN = 3.0;
constexpr std::size_t kShortestSegment = 3;
constexpr double kMergeRatio = 1.10;
constexpr double kCliffRatio = 0.80;
constexpr std::size_t kTransientMin = 5;
constexpr double kTransientShare = 0.01;

// The median of a growing set and the sum of absolute deviations from it, O(log n) a value.
class RunningL1 {
 public:
  // Keeps the lower half in low_ and the upper half in high_, with low_ equal in size or one
  // larger, so its top is a median. The sums follow each move, which spares Cost a pass over the
  // values.
  void Add(double x) {
    if (low_.empty() || x <= low_.top()) {
      low_.push(x);
      sum_low_ += x;
    } else {
      high_.push(x);
      sum_high_ += x;
    }
    if (low_.size() > high_.size() + 1) {
      Move(low_, sum_low_, high_, sum_high_);
    } else if (high_.size() > low_.size()) {
      Move(high_, sum_high_, low_, sum_low_);
    }
  }
  // Needs at least one value. For 1, 2 and 6 the median is 2, low_ sums to 3 and high_ to 6: (4 -
  // 3) + (6 - 2) = 5.
  double Cost() const {
    const double m = low_.top();
    return (m * static_cast<double>(low_.size()) - sum_low_) +
           (sum_high_ - m * static_cast<double>(high_.size()));
  }

 private:
  template <class From, class To>
  static void Move(From& from, double& sum_from, To& to, double& sum_to) {
    const double v = from.top();
    from.pop();
    sum_from -= v;
    to.push(v);
    sum_to += v;
  }
  std::priority_queue<double> low_;
  std::priority_queue<double, std::vector<double>, std::greater<>> high_;
  double sum_low_ = 0;
  double sum_high_ = 0;
};

double MedianOf(const std::vector<double>& y, std::size_t from, std::size_t to) {
  return Median(std::vector<double>(y.begin() + static_cast<std::ptrdiff_t>(from),
                                    y.begin() + static_cast<std::ptrdiff_t>(to)));
}

// Works on steps between neighbouring samples, so a change of level disturbs a single step. The
// factor 1.4826 turns a median absolute deviation into a standard deviation for normal noise, and
// a difference of two samples spreads sqrt(2) times as wide as one. The floor keeps a flat series
// from giving 0, by which Pelt would divide.
double NoiseScale(const std::vector<double>& y) {
  const double floor = std::log(1.02);
  if (y.size() < 3) return floor;
  std::vector<double> steps;
  for (std::size_t i = 1; i < y.size(); ++i) steps.push_back(std::abs(y[i] - y[i - 1]));
  return std::max(1.4826 * Median(steps) / std::sqrt(2.0), floor);
}

// Change points (segment starts other than 0) by PELT, with pruning.
std::vector<std::size_t> Pelt(const std::vector<double>& y) {
  const std::size_t n = y.size();
  if (n < 2 * kShortestSegment) return {};
  const double scale = std::sqrt(2.0) / NoiseScale(y);
  const double beta = kPenaltyPerLnN * std::log(static_cast<double>(n));
  std::vector<double> best_cost(n + 1, std::numeric_limits<double>::infinity());
  std::vector<std::size_t> last(n + 1, 0);
  // Cancels the penalty of the first segment, so that only real boundaries cost: three segments
  // pay beta twice.
  best_cost[0] = -beta;
  std::map<std::size_t, RunningL1> candidates{{0, RunningL1()}};
  for (std::size_t t = 1; t <= n; ++t) {
    for (auto& [start, state] : candidates) state.Add(y[t - 1]);
    double best = std::numeric_limits<double>::infinity();
    std::size_t best_start = 0;
    std::vector<std::pair<std::size_t, double>> costs;
    for (auto& [start, state] : candidates) {
      if (t - start < kShortestSegment) continue;
      const double cost = state.Cost() * scale;
      costs.emplace_back(start, cost);
      if (best_cost[start] + cost + beta < best) {
        best = best_cost[start] + cost + beta;
        best_start = start;
      }
    }
    // Happens at t = 1 and 2, where no segment of three samples can end; those positions never
    // become starts.
    if (best == std::numeric_limits<double>::infinity()) continue;
    best_cost[t] = best;
    last[t] = best_start;
    // Goes through the saved costs because erasing from the map while iterating over it would
    // break the loop. The start just chosen survives, as its sum is best less beta.
    for (const auto& [start, cost] : costs) {
      if (best_cost[start] + cost > best) candidates.erase(start);
    }
    // Added after the round, so the first value it takes is y[t], the first sample of a segment
    // starting at t.
    candidates.emplace(t, RunningL1());
  }
  std::vector<std::size_t> points;
  // Walks back from the end: last[100] = 60, last[60] = 20 and last[20] = 0 give 60, 20, reversed
  // to 20, 60.
  for (std::size_t t = last[n]; t > 0; t = last[t]) points.push_back(t);
  std::ranges::reverse(points);
  return points;
}

// Boundary i lies between segments i and i + 1, which the erasures in Merge and DropTransients
// rely on. Without points the whole series is one segment.
std::vector<RateSegment> Segments(const std::vector<double>& y,
                                  const std::vector<std::size_t>& points) {
  std::vector<RateSegment> segments;
  std::size_t from = 0;
  for (std::size_t i = 0; i <= points.size(); ++i) {
    const std::size_t to = i < points.size() ? points[i] : y.size();
    segments.push_back({from, to, MedianOf(y, from, to)});
    from = to;
  }
  return segments;
}

// Removes the boundary between the closest neighbours while any two differ by less than 10 %.
void Merge(const std::vector<double>& y, std::vector<std::size_t>& points) {
  for (;;) {
    const auto segments = Segments(y, points);
    std::optional<std::size_t> closest;
    // About 0.095 in logs: levels of 100 and 108 differ by 0.077 and merge, 100 and 115 by 0.140
    // and stay. One boundary goes per round because the joined median can change the other gaps.
    double gap = std::log(kMergeRatio);
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
      const double here = std::abs(segments[i].rate - segments[i + 1].rate);
      if (here < gap) {
        gap = here;
        closest = i;
      }
    }
    if (!closest) return;
    points.erase(points.begin() + static_cast<std::ptrdiff_t>(*closest));
  }
}

// Absorbs segments shorter than max(5, 1 % of n) into the neighbour of the nearer level, the
// shortest first; they are given back as transients.
std::vector<RateSegment> DropTransients(const std::vector<double>& y,
                                        std::vector<std::size_t>& points) {
  // 300 samples give 5, and 2000 give 20.
  const std::size_t shortest = std::max(
      kTransientMin, static_cast<std::size_t>(static_cast<double>(y.size()) * kTransientShare));
  std::vector<RateSegment> transients;
  for (;;) {
    const auto segments = Segments(y, points);
    // A lone segment has no neighbour to join; going on with i = 0 would make i - 1 wrap around
    // below.
    if (segments.size() == 1) return transients;
    std::optional<std::size_t> pick;
    for (std::size_t i = 0; i < segments.size(); ++i) {
      const std::size_t length = segments[i].to - segments[i].from;
      if (length < shortest && (!pick || length < segments[*pick].to - segments[*pick].from)) {
        pick = i;
      }
    }
    if (!pick) return transients;
    const std::size_t i = *pick;
    transients.push_back(segments[i]);
    const double inf = std::numeric_limits<double>::infinity();
    const double left = i > 0 ? std::abs(segments[i - 1].rate - segments[i].rate) : inf;
    const double right = i + 1 < segments.size() ? std::abs(segments[i + 1].rate - segments[i].rate)
                                                 : inf;
    const std::size_t gone = left <= right ? i - 1 : i;
    points.erase(points.begin() + static_cast<std::ptrdiff_t>(gone));
  }
}

}  // namespace

// Picks two ranks around the middle: 100 values give a half width of 9.8 and the sorted indices 40
// and 59. The clamps keep small sets in range, and an empty one gives {0, 0}.
Interval MedianInterval(std::vector<double> values) {
  if (values.empty()) return {0, 0};
  std::ranges::sort(values);
  const double n = static_cast<double>(values.size());
  const double half_width = 1.96 * std::sqrt(n) / 2;
  const auto low = static_cast<std::size_t>(std::max(0.0, std::floor(n / 2 - half_width)));
  const auto high =
      static_cast<std::size_t>(std::clamp(std::ceil(n / 2 + half_width) - 1, 0.0, n - 1));
  return {values[low], values[high]};
}

RateLevels FindLevels(const std::vector<double>& rates) {
  RateLevels levels;
  if (rates.empty()) return levels;
  std::vector<double> y;
  for (const double rate : rates) y.push_back(std::log(std::max(rate, 1e-9)));
  std::vector<std::size_t> points = Pelt(y);
  Merge(y, points);
  levels.transients = DropTransients(y, points);
  // Taking out a stall can leave two equal levels side by side, as in 100, 20, 100, so neighbours
  // are merged again.
  Merge(y, points);
  levels.segments = Segments(y, points);
  for (auto* list : {&levels.segments, &levels.transients}) {
    for (RateSegment& segment : *list) segment.rate = std::exp(segment.rate);
  }
  for (std::size_t i = 1; i < levels.segments.size() && !levels.cliff; ++i) {
    const double before = levels.segments[i - 1].rate;
    // For levels 100, 60, 90, 30 the drop to 60 fails because 90 is above 80; the drop to 30 is
    // within 72, so the cliff is 3.
    const bool stays_down =
        std::all_of(levels.segments.begin() + static_cast<std::ptrdiff_t>(i), levels.segments.end(),
                    [&](const RateSegment& later) { return later.rate <= kCliffRatio * before; });
    if (stays_down) levels.cliff = i;
  }
  return levels;
}

}  // namespace korvex
