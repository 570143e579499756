/*
 * Builds the text of pass and average lines, which share one layout for the figures and differ
 * only in the pass number after the label.
 */
#include "engine/ResultLines.h"

#include "helpers/HelperVarnask.h"
#include "platform/values/FloatMath.h"

namespace korvex {
namespace {

// Only the time is rounded here; the rate reaches FormatNumber unrounded.
std::string Figures(long double milliseconds, long double rate) {
  return FormatDuration(RoundHalfEven(milliseconds)) + " (" + FormatNumber(rate) + "MB/s)";
}

}  // namespace

std::string PassLine(const std::string& label, int pass, long double milliseconds, long double rate) {
  return label + std::to_string(pass) + ": " + Figures(milliseconds, rate);
}

std::string AverageLine(const std::string& label, long double milliseconds, long double rate) {
  return label + Figures(milliseconds, rate);
}

}  // namespace korvex
