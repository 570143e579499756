#include "engine/results/RunFacts.h"

#include <ctime>

#include "platform/os/FileName.h"

namespace korvex {
namespace {

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  // std::gmtime's result is shared by the whole program; the facts are gathered on one thread.
  const std::tm utc = *std::gmtime(&now);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

PlaceFacts DescribePlace(const std::string& path) { return {path, DescribeFileSystem(path)}; }

}  // namespace

RunFacts GatherRunFacts(const std::string& test_file, const std::string& temp_file) {
  return {UtcNow(), HostName(), KernelName(), DescribePlace(test_file),
          DescribePlace(FolderOf(temp_file))};
}

}  // namespace korvex
