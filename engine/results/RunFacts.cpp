/*
 * Takes a snapshot of the time, the machine and the two places a run uses; both entry points end
 * in GatherRunFactsIn, one of them after reducing the temp file to its folder.
 */
#include "engine/results/RunFacts.h"

#include <ctime>
#include <thread>

#include "platform/os/FileName.h"
#include "platform/os/UtcTime.h"

namespace korvex {
namespace {

std::string UtcNow() {
  const std::tm utc = UtcCalendarTime(std::time(nullptr));
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

PlaceFacts DescribePlace(const std::string& path) { return {path, DescribeFileSystem(path)}; }

}  // namespace

RunFacts GatherRunFacts(const std::string& test_file, const std::string& temp_file) {
  return GatherRunFactsIn(test_file, FolderOf(temp_file));
}

RunFacts GatherRunFactsIn(const std::string& test_file, const std::string& folder) {
  // The values follow RunFacts' member order, and braces evaluate them left to right, so the time
  // is taken first.
  return {UtcNow(),
          HostName(),
          KernelName(),
          CpuModel(),
          std::thread::hardware_concurrency(),
          DescribePlace(test_file),
          DescribePlace(folder)};
}

}  // namespace korvex
