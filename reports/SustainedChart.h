// The SVG chart of a sustained test, three panels: the write's rate against the GiB written and
// against time, each with the cliff and the level after it marked (every level drawn), and the
// read surface's rate against position with the slow regions shaded.
#pragma once

#include <string>

#include "engine/sustained/SustainedRun.h"

namespace korvex {

// Each panel is a <g class="panel">; the cliff a <line class="cliff">, each level a <line
// class="level">, each slow region a <rect class="slow">.
std::string SustainedChartSvg(const SustainedResults& results, double slice_seconds,
                              const std::string& subtitle);

}  // namespace korvex
