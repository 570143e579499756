/*
 * Builds SVG elements as strings, escaping the text they show but taking the attributes as given,
 * and finds round steps for a chart's scale.
 */
#include "cli/reports/SvgParts.h"

#include <cmath>

namespace korvex {

std::string SvgEscape(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      // Without the cast, the bytes of a UTF-8 character would be negative where char is signed,
      // and so become "?" too.
      default: escaped += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    }
  }
  return escaped;
}

// `top` must be above 0 for the logarithm. For 730 the rough step is 146 and the power 100; 100 is
// too small, so the step is 200.
double NiceStep(double top) {
  const double rough = top / kTicks;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (const double factor : {1.0, 2.0, 5.0}) {
    if (factor * power >= rough) return factor * power;
  }
  // Reached when the rough step is over five powers: a `top` of 400 gives 80, and so 100.
  return 10 * power;
}

std::string Text(int x, int y, const std::string& attributes, const std::string& text) {
  return "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" " + attributes +
         ">" + SvgEscape(text) + "</text>\n";
}

// The translation moves the origin to (x, y), so the text turns about its own start.
std::string RotatedText(int x, int y, const std::string& attributes, const std::string& text) {
  return "<text transform=\"translate(" + std::to_string(x) + " " + std::to_string(y) +
         ") rotate(-90)\" " + attributes + ">" + SvgEscape(text) + "</text>\n";
}

std::string Line(int x1, int y1, int x2, int y2, const std::string& attributes) {
  return "<line x1=\"" + std::to_string(x1) + "\" y1=\"" + std::to_string(y1) + "\" x2=\"" +
         std::to_string(x2) + "\" y2=\"" + std::to_string(y2) + "\" " + attributes + "/>\n";
}

}  // namespace korvex
