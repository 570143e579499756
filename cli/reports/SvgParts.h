// The pieces the SVG charts are drawn with: escaped text, text, upright text, lines, and the
// step of a scale.
#pragma once

#include <string>

namespace korvex {

// About this many steps of a chart's scale.
constexpr int kTicks = 5;

// Text as XML character data or an attribute value. Control characters, which XML doesn't allow,
// become "?".
std::string SvgEscape(const std::string& text);

// The step of the scale: 1, 2 or 5 times a power of ten, so about kTicks steps reach `top`.
double NiceStep(double top);

std::string Text(int x, int y, const std::string& attributes, const std::string& text);

// Text that reads upwards, starting at (x, y).
std::string RotatedText(int x, int y, const std::string& attributes, const std::string& text);

std::string Line(int x1, int y1, int x2, int y2, const std::string& attributes);

}  // namespace korvex
