/*
 * Draws the fleet's rates as a bar chart and returns it as one SVG text. A first pass over the
 * phases finds the largest host count and the highest mean, which fix one group width and one rate
 * scale for the whole chart. A second pass appends the phases' groups from left to right.
 * HostPhase finds the figures behind each bar, and their judgement picks the bar's class, from
 * which its colour and label follow. Hosts whose status is not "ok" are named in a line near the
 * bottom edge.
 */
#include <algorithm>

#include "reports/FleetReports.h"
#include "reports/SvgParts.h"
#include "reports/TextTable.h"

namespace korvex {
namespace {

constexpr int kLeft = 90;
constexpr int kRight = 30;
constexpr int kPlotTop = 80;
constexpr int kPlotHeight = 360;
constexpr int kBottom = 90;
constexpr int kBarWidth = 16;
constexpr int kBarGap = 2;
constexpr int kGroupGap = 24;
constexpr int kMinWidth = 640;

// A phase without a judgement and one judged Ok give the same plain class, so the chart does not
// tell the two apart.
const char* BarClass(const FleetHostPhase& phase) {
  if (!phase.judgement) return "bar";
  switch (phase.judgement->verdict) {
    case HostVerdict::Slow: return "bar slow";
    case HostVerdict::Fast: return "bar fast";
    case HostVerdict::Ok: break;
  }
  return "bar";
}

// Goes by the text BarClass returns: a class renamed there but not here falls through to the
// default blue. The std::string makes == compare characters, not pointers.
const char* BarColour(const FleetHostPhase& phase) {
  const std::string name = BarClass(phase);
  return name == "bar slow" ? "#D55E00" : name == "bar fast" ? "#009E73" : "#0072B2";
}

}  // namespace

std::string FleetChartSvg(const FleetResults& results) {
  // Starting at 1 keeps the group width positive when there are no phases: 16 + 0 + 24 = 40.
  std::size_t most = 1;
  double highest = 0;
  for (const FleetPhase& phase : results.phases) {
    most = std::max(most, phase.hosts.size());
    for (const std::size_t h : phase.hosts) {
      highest = std::max(highest, HostPhase(results.hosts[h], phase)->statistics.mean);
    }
  }
  const int bars = static_cast<int>(most);
  // Three hosts need 3 * 16 + 2 * 2 + 24 = 76. A phase that fewer hosts measured still takes the
  // full width, so the groups stay evenly spaced.
  const int group_width = bars * kBarWidth + (bars - 1) * kBarGap + kGroupGap;
  const int width = std::max(
      kMinWidth, kLeft + kRight + static_cast<int>(results.phases.size()) * group_width);
  const int height = kPlotTop + kPlotHeight + kBottom;
  const int plot_bottom = kPlotTop + kPlotHeight;
  const SvgScale scale = ScaleFor(highest, kLeft, width - kRight, kPlotTop, plot_bottom);

  std::string svg = SvgOpening(width, height);
  svg += SvgText(width / 2, 28,
                 "class=\"title\" text-anchor=\"middle\" font-size=\"18\" font-weight=\"bold\"",
                 "Rates by host and phase");
  svg += SvgText(width / 2, 50, "class=\"subtitle\" text-anchor=\"middle\" font-size=\"12\"",
                 std::to_string(results.hosts.size()) +
                     " hosts; dashed: the fleet's median; red: slow, green: fast");
  svg += scale.Svg();

  for (std::size_t group = 0; group < results.phases.size(); ++group) {
    const FleetPhase& phase = results.phases[group];
    // Half the gap goes on each side of a group: at width 76 the groups start at 102, 178 and so
    // on.
    const int group_x = kLeft + kGroupGap / 2 + static_cast<int>(group) * group_width;
    svg += SvgText(group_x + (group_width - kGroupGap) / 2, plot_bottom + 18,
                   "text-anchor=\"middle\" font-size=\"11\"", phase.label);
    // Jain's index is read on the strength of the stonewall test alone, so the two must be set
    // together.
    if (phase.shared && phase.shared->stonewall) {
      svg += SvgText(group_x + (group_width - kGroupGap) / 2, plot_bottom + 32,
                     "class=\"shared\" text-anchor=\"middle\" font-size=\"10\"",
                     "stonewall " + SvgRateText(*phase.shared->stonewall) + " MB/s, Jain " +
                         FixedText(*phase.shared->jain, 2));
    }
    // Bars are packed in the order of phase.hosts, so a host that missed a phase leaves no empty
    // slot and the later hosts move left.
    for (std::size_t bar = 0; bar < phase.hosts.size(); ++bar) {
      const FleetHost& host = results.hosts[phase.hosts[bar]];
      const FleetHostPhase& own = *HostPhase(host, phase);
      const double rate = own.statistics.mean;
      const int x = group_x + static_cast<int>(bar) * (kBarWidth + kBarGap);
      const int y = scale.Y(rate);
      // The rectangle's tag is closed here, not by SvgRect, so that the tooltip can go inside it.
      svg += SvgRect(BarClass(own), x, y, kBarWidth, plot_bottom - y, BarColour(own)) +
             "><title>" + SvgEscape(host.name + ", " + phase.label + ": " + SvgRateText(rate) +
                                    " MB/s") +
             "</title></rect>\n";
      // A class other than "bar" comes only from a judgement, which makes reading the verdict here
      // valid.
      const std::string label = std::string(BarClass(own)) == "bar" ? SvgRateText(rate)
                                : SvgRateText(rate) + " " + HostVerdictText(own.judgement->verdict);
      svg += SvgRotatedText(x + kBarWidth / 2 + 4, y - 4, "class=\"value\" font-size=\"10\"",
                            host.name + " " + label);
    }
    if (phase.figures) {
      const int y = scale.Y(phase.figures->median);
      svg += SvgLine(group_x - 4, y, group_x + group_width - kGroupGap + 4, y,
                     "class=\"median\" stroke=\"black\" stroke-dasharray=\"4 3\"");
    }
  }
  std::string missing;
  for (const FleetHost& host : results.hosts) {
    if (host.status != "ok") missing += (missing.empty() ? "" : ", ") + host.name + " " + host.status;
  }
  if (!missing.empty()) {
    svg += SvgText(kLeft, height - 40, "class=\"missing\" font-size=\"12\"", "No result: " + missing);
  }
  svg += SvgText(kLeft + (width - kLeft - kRight) / 2, height - 16,
                 "class=\"axis-label\" text-anchor=\"middle\" font-size=\"12\"",
                 "Phase (one bar per host, the mean of its passes)");
  svg += "</svg>\n";
  return svg;
}

}  // namespace korvex
