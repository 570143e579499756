// What a fleet's results say across its hosts: the median of the hosts' mean rates, their
// spread as a scaled MAD, and which hosts stand out (a host is slow or fast only when the robust
// score of its rate's logarithm and the host's own 95% interval both say so); and, for hosts that tested one shared file
// system at once, the aggregate rate, the stonewall rate and the fairness across hosts.
// Pure computation on MB/s figures and pass spans.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/RateStatistics.h"

namespace korvex {

enum class HostVerdict { Ok, Slow, Fast };

// "ok", "slow" or "fast".
const char* HostVerdictText(HostVerdict verdict);

struct HostJudgement {
  double deviation;  // (mean - median) / median; 0 when the median is 0
  // ln(mean / median) over the scaled MAD of the hosts' ln(mean); none when that MAD is 0.
  std::optional<double> robust_z;
  HostVerdict verdict;
};

struct FleetPhaseFigures {
  double median;                         // of the hosts' means
  double scaled_mad;                     // 1.4826 x the median absolute deviation from it
  std::vector<HostJudgement> judgements; // one per host, in the order given
};

// The fewest hosts whose figures give a verdict.
constexpr std::size_t kFewestJudgedHosts = 3;

// The hosts' statistics of one phase judged against each other: a host is slow when its robust
// score lies below -3.5 (or the hosts' logarithms have no spread), its mean lies more than 5%
// below the median, and its own interval lies wholly below the median (a host without an
// interval, one pass, is judged on the first two alone); fast in the mirror case. None for fewer
// than kFewestJudgedHosts hosts.
std::optional<FleetPhaseFigures> JudgeHosts(const std::vector<RateStatistics>& hosts);

// One pass of a host in a shared test: its span in ns from a start common to all hosts, and the
// bytes it moved.
struct PassSpan {
  std::int64_t start_ns;
  std::int64_t end_ns;
  std::int64_t bytes;
};

struct HostShare {
  std::size_t host;  // index in the hosts given
  double mb_per_s;   // its rate within the stonewall window
};

struct SharedFigures {
  double aggregate;  // MB/s: every byte over the first start to the last end
  // Within the window in which every host was running (latest first start to earliest last
  // end): MB/s of all hosts, Jain's index of the hosts' rates, and the slowest and fastest host.
  // None when the window is empty (the hosts never ran all at once).
  std::int64_t window_ns;
  std::optional<double> stonewall;
  std::optional<double> jain;
  std::optional<HostShare> slowest;
  std::optional<HostShare> fastest;
  std::vector<HostShare> shares;  // every host's, in the order given; empty without a window
};

// The shared figures of one phase from each host's passes (a host without passes is left out).
// A pass cut by the window counts in proportion to the part of it inside. MB are 1,000,000 bytes.
SharedFigures DescribeShared(const std::vector<std::vector<PassSpan>>& hosts);

}  // namespace korvex
