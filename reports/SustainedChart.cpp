/*
 * Builds the chart as one SVG string, placing the panels one below the other by moving `top` down.
 * A Panel fixes the scales of one plot, and its X and Y turn figures into whole pixels for the
 * frame, the curve, the steps and the marks alike. Rates come in as bytes per second and are drawn
 * in MB/s, positions come in as bytes or strides and are drawn in GiB. SVG paints later elements
 * over earlier ones, so the order in which strings are appended decides what covers what.
 */
#include "reports/SustainedChart.h"

#include <algorithm>
#include <cmath>

#include "platform/values/Units.h"
#include "reports/SvgParts.h"
#include "reports/TextTable.h"

namespace korvex {
namespace {

// A plot is 900 - 80 - 30 = 790 pixels wide, from x 80 to 870. The gap under a panel has to hold
// its tick labels (16 down), its axis label (34 down) and the next panel's title (12 above that
// panel).
constexpr int kWidth = 900;
constexpr int kLeft = 80;
constexpr int kRight = 30;
constexpr int kTop = 70;
constexpr int kPanelHeight = 220;
constexpr int kPanelGap = 80;
const char* const kFont = "font-family=\"DejaVu Sans, Arial, sans-serif\"";

// The decimals a scale of `step` needs to tell its ticks apart.
int Decimals(double step) {
  // A step of 0.05 has -log10 of about 1.3 and gets 2 decimals. The 1e-9 keeps a power of ten such
  // as 0.001, whose logarithm may come out a hair above 3, from being given a decimal too many.
  return step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
}

// One panel: points (x, MB/s) over [0, x_top] and [0, top] drawn at `top_y`.
class Panel {
 public:
  Panel(int top_y, double x_top, double rate_top) : top_y_(top_y), x_top_(x_top) {
    // Leaves a tenth of headroom, then rounds up to a whole step so that the axis ends on a tick:
    // with a step of 100, a highest rate of 500 becomes 550 and the axis ends at 600. Both tops
    // must be above 0, as X and Y divide by them.
    step_ = NiceStep(rate_top * 1.1);
    rate_top_ = std::ceil(rate_top * 1.1 / step_) * step_;
  }
  int X(double x) const {
    return kLeft + static_cast<int>(std::lround(x / x_top_ * (kWidth - kLeft - kRight)));
  }
  int Y(double rate) const {
    // SVG's y grows downwards, so the height is taken off the bottom edge: in a panel at 90 with a
    // scale to 600, a rate of 300 lands at 90 + 220 - 110 = 200. Rates below 0 are drawn on the
    // bottom line, but nothing caps one above the scale, so the scale has to cover what is drawn.
    return top_y_ + kPanelHeight -
           static_cast<int>(std::lround(std::max(0.0, rate) / rate_top_ * kPanelHeight));
  }
  int Top() const { return top_y_; }
  int Bottom() const { return top_y_ + kPanelHeight; }

  std::string Frame(const std::string& title, const std::string& x_label) const {
    std::string svg = SvgText(kLeft, top_y_ - 12,
                           "class=\"panel-title\" font-size=\"14\" "
                           "font-weight=\"bold\"",
                           title);
    // Ticks are multiplied out, not summed, so rounding errors don't build up; the half step of
    // slack keeps the topmost tick.
    for (int tick = 0; tick * step_ <= rate_top_ + step_ / 2; ++tick) {
      const int y = Y(tick * step_);
      svg += SvgLine(kLeft, y, kWidth - kRight, y, "stroke=\"#dddddd\"");
      svg += SvgText(kLeft - 6, y + 4, "text-anchor=\"end\" font-size=\"11\"",
                  FixedText(tick * step_, Decimals(step_)));
    }
    const double x_step = NiceStep(x_top_);
    // The slack here is tiny, as x_top_ needn't be a whole number of steps and a label must not
    // land past the axis.
    for (int tick = 0; tick * x_step <= x_top_ * 1.0001; ++tick) {
      svg += SvgText(X(tick * x_step), Bottom() + 16, "text-anchor=\"middle\" font-size=\"11\"",
                  FixedText(tick * x_step, Decimals(x_step)));
    }
    svg += SvgLine(kLeft, top_y_, kLeft, Bottom(), "stroke=\"black\"");
    svg += SvgLine(kLeft, Bottom(), kWidth - kRight, Bottom(), "stroke=\"black\"");
    svg += SvgRotatedText(22, top_y_ + kPanelHeight / 2 + 20, "font-size=\"12\"", "MB/s");
    svg += SvgText(kLeft + (kWidth - kLeft - kRight) / 2, Bottom() + 34,
                "class=\"axis-label\" text-anchor=\"middle\" font-size=\"12\"", x_label);
    return svg;
  }

  std::string Curve(const std::vector<double>& xs, const std::vector<double>& rates,
                    const char* colour) const {
    // A line needs two points; an empty "points" stops some renderers drawing the rest.
    if (rates.size() < 2) return "";
    std::string points;
    // The loop runs over the rates, so xs needs at least as many points.
    for (std::size_t i = 0; i < rates.size(); ++i) {
      points += std::to_string(X(xs[i])) + "," + std::to_string(Y(rates[i])) + " ";
    }
    return "<polyline class=\"rate\" fill=\"none\" stroke=\"" + std::string(colour) +
           "\" stroke-width=\"1.5\" points=\"" + points + "\"/>\n";
  }

  // The rate over each whole GiB as a step a GiB wide, labelled at the panel's top right; nothing
  // below two GiB, where the steps would say no more than the curve.
  std::string GibSteps(const PositionSeries& per_gib) const {
    if (per_gib.rates.size() < 2) return "";
    std::string points;
    // Two points of equal height for each GiB, at i and i + 1; the line between one pair and the
    // next draws the riser. The panel's x axis must therefore be in GiB.
    for (std::size_t i = 0; i < per_gib.rates.size(); ++i) {
      const std::string y = std::to_string(Y(per_gib.rates[i] / kMegabyte));
      points += std::to_string(X(static_cast<double>(i))) + "," + y + " " +
                std::to_string(X(static_cast<double>(i + 1))) + "," + y + " ";
    }
    return "<polyline class=\"per-gib\" fill=\"none\" stroke=\"#333333\" stroke-width=\"1\" "
           "points=\"" + points + "\"/>\n" +
           SvgText(kWidth - kRight, top_y_ + 12, "text-anchor=\"end\" font-size=\"11\" "
                   "fill=\"#333333\"", "steps: each GiB's rate");
  }

 private:
  int top_y_;
  double x_top_;
  double rate_top_ = 1;
  double step_ = 1;
};

// The highest rate in MB/s, or 1 when there is none above 0, so that a Panel isn't given an empty
// scale.
double Highest(const std::vector<double>& rates) {
  double highest = 0;
  for (const double rate : rates) highest = std::max(highest, rate / kMegabyte);
  return highest > 0 ? highest : 1;
}

std::vector<double> InMb(const std::vector<double>& rates) {
  std::vector<double> mb;
  for (const double rate : rates) mb.push_back(rate / kMegabyte);
  return mb;
}

constexpr double kGiB = 1024.0 * kMebibyte;

// Where each point of `count` ends, `step` apart.
std::vector<double> Ends(std::size_t count, double step) {
  // A point stands at the end of its stretch: three points 0.5 apart give 0.5, 1.0 and 1.5.
  std::vector<double> ends;
  for (std::size_t i = 0; i < count; ++i) ends.push_back(step * static_cast<double>(i + 1));
  return ends;
}

// A position series' points in GiB, and where its axis ends.
struct Positions {
  // Members are set in the order they are declared, and xs needs stride and end needs both, so
  // that order must stay. A series without points still gets an axis one stride long.
  explicit Positions(const PositionSeries& series)
      : stride(static_cast<double>(series.stride) / kGiB),
        xs(Ends(series.rates.size(), stride)),
        end(std::max(stride * static_cast<double>(xs.size()), stride)) {}
  double stride;
  std::vector<double> xs;
  double end;
};

// The levels of the write as horizontal lines, and the cliff as a labelled vertical one; `at`
// gives a segment's start on the panel's x axis.
template <class At>
std::string Marks(const Panel& panel, const SustainedResults& results, At at, double end) {
  std::string svg;
  const auto& segments = results.levels.segments;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    // A level reaches to where the next one starts, and the last one to the end of the axis.
    const double to = i + 1 < segments.size() ? at(i + 1) : end;
    const int y = panel.Y(segments[i].rate / kMegabyte);
    svg += SvgLine(panel.X(at(i)), y, panel.X(to), y,
                "class=\"level\" stroke=\"#009E73\" stroke-width=\"2\" stroke-dasharray=\"6 3\"");
    svg += SvgText(panel.X(at(i)) + 4, y - 5, "font-size=\"11\" fill=\"#009E73\"",
                FixedText(segments[i].rate / kMegabyte, 1) + " MB/s");
  }
  if (results.levels.cliff) {
    // The cliff is held as the index of the segment that begins there, so `at` places it like a
    // level's start.
    const int x = panel.X(at(*results.levels.cliff));
    svg += SvgLine(x, panel.Top(), x, panel.Bottom(),
                "class=\"cliff\" stroke=\"#D55E00\" stroke-width=\"2\"");
    svg += SvgText(x + 4, panel.Bottom() - 8, "font-size=\"12\" fill=\"#D55E00\"", "cliff");
  }
  return svg;
}

}  // namespace

std::string SustainedChartSvg(const SustainedResults& results, double slice_seconds,
                              const std::string& subtitle) {
  // The height follows from the panels drawn: all three take 70 + 3 * 300 + 10 = 980 pixels, the
  // read surface alone 380.
  const int panels = (results.write ? 2 : 0) + (results.read ? 1 : 0);
  const int height = kTop + panels * (kPanelHeight + kPanelGap) + 10;
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
      std::to_string(kWidth) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
      std::to_string(kWidth) + " " + std::to_string(height) + "\" " + kFont + ">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  svg += SvgText(kWidth / 2, 26,
              "class=\"title\" text-anchor=\"middle\" font-size=\"18\" "
              "font-weight=\"bold\"",
              "Sustained rates");
  svg +=
      SvgText(kWidth / 2, 46, "class=\"subtitle\" text-anchor=\"middle\" font-size=\"12\"", subtitle);
  int top = kTop + 20;
  if (results.write) {
    const PositionSeries& series = results.write_series;
    const Positions at(series);
    const Panel by_position(top, at.end, Highest(series.rates));
    svg += "<g class=\"panel\">\n" +
           by_position.Frame("Write rate against GiB written", "GiB written") +
           by_position.Curve(at.xs, InMb(series.rates), "#0072B2") +
           by_position.GibSteps(results.write_per_gib) +
           Marks(
               by_position, results,
               [&](std::size_t s) {
                 return at.stride * static_cast<double>(results.levels.segments[s].from);
               },
               at.end) +
           "</g>\n";
    top += kPanelHeight + kPanelGap;
    const std::vector<double> times = Ends(results.slices.size(), slice_seconds);
    // The axis ends where the last stride did, but is at least one slice long, which also serves a
    // write without strides.
    const double seconds =
        std::max(series.ends.empty() ? slice_seconds : series.ends.back(), slice_seconds);
    // The levels are marked here too: the scale takes them in as well as the slices, which a
    // run of a few slices (a short or buffered run) can leave far below its fast phase.
    std::vector<double> level_rates;
    for (const RateSegment& segment : results.levels.segments) level_rates.push_back(segment.rate);
    const Panel by_time(top, seconds, std::max(Highest(results.slices), Highest(level_rates)));
    svg += "<g class=\"panel\">\n" + by_time.Frame("Write rate against time", "seconds") +
           by_time.Curve(times, InMb(results.slices), "#0072B2") +
           Marks(
               by_time, results,
               [&](std::size_t s) {
                 // A segment starts when the stride before it ended: one from stride 4 starts at
                 // ends[3]. The first has no stride before it, and from - 1 would wrap round to a
                 // huge index.
                 const std::size_t from = results.levels.segments[s].from;
                 return from == 0 ? 0.0 : series.ends[from - 1];
               },
               seconds) +
           "</g>\n";
    top += kPanelHeight + kPanelGap;
  }
  if (results.read) {
    const PositionSeries& series = results.read_series;
    const Positions at(series);
    const Panel surface(top, at.end, Highest(series.rates));
    svg += "<g class=\"panel\">\n" + surface.Frame("Read surface", "GiB from the start");
    // The shading goes in ahead of the curve, which is then drawn on top of it.
    for (const SlowRegion& region : results.surface.slow_regions) {
      const int x = surface.X(static_cast<double>(region.from) / kGiB);
      const int width = surface.X(static_cast<double>(region.to) / kGiB) - x;
      // A short region on a long axis can round to a width of 0 (100 MiB of 1,000 GiB is under a
      // tenth of a pixel), so it is drawn at least 1 wide.
      svg += "<rect class=\"slow\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(top) +
             "\" width=\"" + std::to_string(std::max(width, 1)) + "\" height=\"" +
             std::to_string(kPanelHeight) + "\" fill=\"#F0E442\" fill-opacity=\"0.5\"/>\n";
    }
    svg += surface.Curve(at.xs, InMb(series.rates), "#56B4E9") +
           surface.GibSteps(results.read_per_gib) + "</g>\n";
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace korvex
