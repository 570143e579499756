/*
 * Builds SVG markup as strings, in whole pixels. Text content goes through SvgEscape, while
 * attribute strings are put in as they are, so callers must hand over well-formed ones. ScaleFor
 * chooses a scale's step and top with NiceStep, and SvgScale::Y turns a value into a pixel row.
 * The grid is drawn with that same Y, so a bar placed with it lines up with the grid.
 */
#include "reports/SvgParts.h"

#include <algorithm>
#include <cmath>

#include "reports/TextTable.h"

namespace korvex {

// `top` must be above 0 for the logarithm. For 600 the rough step is 120 and the power 100; 1 *
// 100 is too small, so the step is 200.
double NiceStep(double top) {
  const double rough = top / kTicks;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (const double factor : {1.0, 2.0, 5.0}) {
    if (factor * power >= rough) return factor * power;
  }
  // Reached when the rough step lies above 5 times the power: a top of 480 gives 96 with power 10,
  // so the step is 100.
  return 10 * power;
}

std::string SvgEscape(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      // Where char is signed, the bytes of a UTF-8 character beyond ASCII are negative; without
      // the cast they would pass as control characters and turn into "?".
      default: escaped += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    }
  }
  return escaped;
}

std::string SvgRateText(double rate) {
  const double magnitude = std::fabs(rate);
  return FixedText(rate, magnitude >= 100 ? 0 : magnitude >= 10 ? 1 : 2);
}

std::string SvgText(int x, int y, const std::string& attributes, const std::string& text) {
  return "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" " + attributes +
         ">" + SvgEscape(text) + "</text>\n";
}

std::string SvgRotatedText(int x, int y, const std::string& attributes, const std::string& text) {
  // The move comes before the turn, so the text pivots on (x, y); the other way round the position
  // itself would be turned.
  return "<text transform=\"translate(" + std::to_string(x) + " " + std::to_string(y) +
         ") rotate(-90)\" " + attributes + ">" + SvgEscape(text) + "</text>\n";
}

std::string SvgLine(int x1, int y1, int x2, int y2, const std::string& attributes) {
  return "<line x1=\"" + std::to_string(x1) + "\" y1=\"" + std::to_string(y1) + "\" x2=\"" +
         std::to_string(x2) + "\" y2=\"" + std::to_string(y2) + "\" " + attributes + "/>\n";
}

std::string SvgRect(const char* class_name, int x, int y, int width, int height, const char* fill) {
  return "<rect class=\"" + std::string(class_name) + "\" x=\"" + std::to_string(x) + "\" y=\"" +
         std::to_string(y) + "\" width=\"" + std::to_string(width) + "\" height=\"" +
         std::to_string(height) + "\" fill=\"" + fill + "\"";
}

std::string SvgOpening(int width, int height, const SvgColours& colours) {
  std::string font = "font-family=\"DejaVu Sans, Arial, sans-serif\"";
  // Black is SVG's own default, so it isn't named. IsSweepChart matches this opening character by
  // character, without a fill and with a white background, so a change here must be made there
  // too.
  if (colours.text != "black") font += " fill=\"" + SvgEscape(colours.text) + "\"";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
         "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) +
         " " + std::to_string(height) + "\" " + font + ">\n" +
         "<rect width=\"100%\" height=\"100%\" fill=\"" + SvgEscape(colours.background) +
         "\"/>\n";
}

// A highest value of 400 becomes 480 with its headroom, which gives step 100 and top 500. With
// nothing above 0 the scale runs to 1 in steps of 0.2, so Y never divides by zero.
SvgScale ScaleFor(double highest, int left, int right, int plot_top, int plot_bottom) {
  // Room above the highest bar for its label.
  const double step = highest > 0 ? NiceStep(highest * 1.2) : 1.0 / kTicks;
  const double top = highest > 0 ? std::ceil(highest * 1.2 / step) * step : 1.0;
  // Just enough decimals to tell the steps apart: a step of 0.5 needs one, 0.05 needs two.
  const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step)));
  return {top, step, decimals, left, right, plot_top, plot_bottom, {}};
}

int SvgScale::Y(double value) const {
  // SVG's y grows downwards, so the height is taken from the bottom. With top 500 and a plot from
  // 100 to 460, the value 400 is 288 pixels high and lands at 172.
  return plot_bottom -
         static_cast<int>(std::lround(std::max(0.0, value) / top * (plot_bottom - plot_top)));
}

std::string SvgScale::Svg() const {
  std::string svg;
  // The half step of slack keeps the topmost line when rounding puts tick * step a little above
  // top.
  for (int tick = 0; tick * step <= top + step / 2; ++tick) {
    const double value = tick * step;
    const int y = Y(value);
    svg += SvgLine(left, y, right, y, "stroke=\"" + colours.grid + "\"");
    svg += SvgText(left - 8, y + 4, "text-anchor=\"end\" font-size=\"11\"", FixedText(value, decimals));
  }
  const std::string axis = "stroke=\"" + colours.axis + "\"";
  // The axes come after the grid, so they cover its line at 0.
  svg += SvgLine(left, plot_top, left, plot_bottom, axis);
  svg += SvgLine(left, plot_bottom, right, plot_bottom, axis);
  svg += SvgRotatedText(22, (plot_top + plot_bottom) / 2,
                        "class=\"axis-label\" text-anchor=\"middle\" font-size=\"12\"",
                        "MB/s (1 MB = 1,000,000 bytes)");
  return svg;
}

}  // namespace korvex
