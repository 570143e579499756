// The pieces the SVG charts are drawn with: escaped text, lines, bars, and a rate scale with its
// grid and axes, so every chart reads alike.
#pragma once

#include <string>

namespace korvex {

// Text as XML character data or an attribute value. Control characters, which XML doesn't allow,
// become "?".
std::string SvgEscape(const std::string& text);

// About this many steps of a chart's scale.
constexpr int kTicks = 5;

// The step of a scale: 1, 2 or 5 times a power of ten, so about kTicks steps reach `top`.
double NiceStep(double top);

// A rate on a bar: whole MB/s from 100 up, one decimal from 10, two below.
std::string SvgRateText(double rate);

std::string SvgText(int x, int y, const std::string& attributes, const std::string& text);
// Text that reads upwards, starting at (x, y).
std::string SvgRotatedText(int x, int y, const std::string& attributes, const std::string& text);
std::string SvgLine(int x1, int y1, int x2, int y2, const std::string& attributes);
// An open <rect ...: the caller adds "/>" or "><title>...</title></rect>".
std::string SvgRect(const char* class_name, int x, int y, int width, int height, const char* fill);

// The colours a chart is drawn in: black on white by default, or a window's palette.
struct SvgColours {
  std::string background = "white";
  std::string text = "black";
  std::string grid = "#dddddd";
  std::string axis = "black";
};

// The document's opening (the XML declaration, <svg> of that size, the background); the text
// colour is named on <svg> when it isn't black.
std::string SvgOpening(int width, int height, const SvgColours& colours = {});

// A scale from 0 to `top` in steps of 1, 2 or 5 times a power of ten, with room above the
// highest value for its label, drawn over the plot [left, right] x [plot_top, plot_bottom].
struct SvgScale {
  double top;
  double step;
  int decimals;
  int left, right, plot_top, plot_bottom;
  SvgColours colours{};

  // The y of a value (0 and below on the axis).
  int Y(double value) const;
  // The grid lines with their values, the two axes and the MB/s label of the y axis.
  std::string Svg() const;
};
SvgScale ScaleFor(double highest, int left, int right, int plot_top, int plot_bottom);

}  // namespace korvex
