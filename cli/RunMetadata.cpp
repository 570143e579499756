/*
 * Builds the JSON object that records the circumstances of a run: the program, its start time, the
 * host, the cache mode and the file systems behind the test file and the temp folder. RunMetadata
 * assembles it and calls FileSystem once for each of the two paths. A fact the system can't give
 * stays in the object as null.
 */
#include "cli/RunMetadata.h"

#include <ctime>

#include "engine/TempFileName.h"
#include "platform/os/FileName.h"
#include "platform/os/Storage.h"
#include "platform/os/UtcTime.h"

namespace korvex {
namespace {

using json = nlohmann::ordered_json;

// The current time as ISO 8601 in UTC, to the second: "2024-05-01T12:34:56Z".
std::string UtcNow() {
  const std::tm utc = UtcCalendarTime(std::time(nullptr));
  // The text has 20 characters, so 32 bytes hold it with its terminating null.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// The facts of the file system holding `path`; null when the path can't be looked at.
json FileSystem(const std::string& path) {
  const auto facts = DescribeFileSystem(path);
  if (!facts) return {{"path", path}, {"file_system", nullptr}};
  json device = nullptr;
  if (facts->device) {
    const BlockDevice& d = *facts->device;
    device = {{"name", d.name}, {"disk", d.disk}, {"model", d.model}};
    // A negative size means unknown and becomes null, so a size of 0 still reads as a real one.
    device["size_bytes"] = d.size_bytes >= 0 ? json(d.size_bytes) : json(nullptr);
    // The test is for presence, not for the value: a known false is written as false, and only a
    // missing answer becomes null.
    device["rotational"] = d.rotational ? json(*d.rotational) : json(nullptr);
  }
  json file_system = {{"type", facts->type},
                      {"mount_point", facts->mount_point},
                      {"source", facts->source},
                      {"in_memory", !facts->in_memory.empty()},
                      {"device", std::move(device)}};
  file_system["free_bytes"] = facts->free_bytes >= 0 ? json(facts->free_bytes) : json(nullptr);
  return {{"path", path}, {"file_system", std::move(file_system)}};
}

}  // namespace

json RunMetadata(const CliOptions& options) {
  // "started" is the moment of this call, so it is the run's start only if the metadata is built
  // as the run begins.
  return {{"tool", "korvex-cli"},
          {"version", KORVEX_VERSION},
          {"started", UtcNow()},
          {"host", HostName()},
          {"kernel", KernelName()},
          {"cache_mode", options.uncached ? "uncached" : "cached"},
          {"test_file", FileSystem(options.test_file)},
          {"temp_folder", FileSystem(FolderOf(TempFileName(options.temp_path)))}};
}

}  // namespace korvex
