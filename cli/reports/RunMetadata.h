// What a JSON document says about the run's circumstances, so that its figures can be judged
// later: the tool and its version, when and where the run was made, the file systems and drives
// under the test file and the temp file's folder, their free space before the run, and the cache
// mode. Gathered once, before the run starts.
#pragma once

#include <nlohmann/json.hpp>

#include "cli/options/CliOptions.h"

namespace korvex {

nlohmann::ordered_json RunMetadata(const CliOptions& options);

}  // namespace korvex
