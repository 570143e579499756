// The SVG bar chart of a buffer-size sweep: for every buffer size a group of bars, one per phase,
// each as high as the phase's average MB/s and labelled with it; a title, a subtitle, axis labels,
// a scale and a legend, so it reads without the table.
#pragma once

#include <string>
#include <vector>

#include "engine/BufferSweep.h"

namespace korvex {

// `phases`: the phases in the order of each row's rates, named in the legend and the bars' titles.
// Every bar is a <rect class="bar">, so a row of n rates gives n of them.
std::string SweepChartSvg(const std::vector<const Phase*>& phases,
                          const std::vector<SweepRow>& rows, const std::string& subtitle);

// Whether a file's first bytes are those of a chart SweepChartSvg made (its first four lines, as
// every version wrote them): the only file a new chart replaces.
bool IsSweepChart(const std::string& start);

}  // namespace korvex
