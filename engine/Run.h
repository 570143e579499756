// What the phases of one run share: the host, the two file names, the storage, the options and
// the raw size.
#pragma once

#include <cstdint>
#include <string>

#include "engine/RunHost.h"
#include "engine/RunOptions.h"
#include "engine/RunStorage.h"

namespace korvex {

struct Run {
  RunHost& host;
  const std::string& test_file;
  const std::string& temp_file;
  RunStorage& storage;
  const RunOptions& options;
  std::int64_t raw_size = 0;  // bytes, set by the raw write preparation
};

}  // namespace korvex
