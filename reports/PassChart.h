// The SVG bar chart of a profile run's passes: for every test and direction a group of bars, one
// per pass, each as high as the pass's MB/s, with the passes' mean as a line across the group and
// its 95% interval as a band, so that a pass that stands out and the noise both show.
#pragma once

#include <string>
#include <vector>

#include "engine/profile/ProfileRunner.h"
#include "reports/SvgParts.h"

namespace korvex {

// `results` in the order they ended. Every bar is a <rect class="bar">, every mean a <line
// class="mean">, every interval a <rect class="interval">.
std::string PassChartSvg(const std::vector<TestFigures>& results, const std::string& subtitle,
                         const SvgColours& colours = {});

}  // namespace korvex
