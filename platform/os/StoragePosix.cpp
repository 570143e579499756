#include "platform/os/Storage.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace korvex {
namespace {

// mountinfo writes blanks, tabs, line breaks and backslashes in names as \ and three octal
// digits.
std::string Unescaped(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size()) {
      const std::string digits = text.substr(i + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string::npos) {
        plain += static_cast<char>(std::stoi(digits, nullptr, 8));
        i += 3;
        continue;
      }
    }
    plain += text[i];
  }
  return plain;
}

struct Mount {
  std::string mount_point;
  std::string type;
  std::string source;
  std::string super_options;
  dev_t device = 0;  // the st_dev of the files on it
};

// Every mount of /proc/self/mountinfo, in its order.
std::vector<Mount> ReadMounts() {
  std::ifstream info("/proc/self/mountinfo");
  std::vector<Mount> mounts;
  std::string line;
  while (std::getline(info, line)) {
    std::istringstream fields(line);
    std::vector<std::string> field;
    for (std::string word; fields >> word;) field.push_back(word);
    std::size_t dash = 6;
    while (dash < field.size() && field[dash] != "-") ++dash;
    if (field.size() < 5 || dash + 2 >= field.size()) continue;
    unsigned major_number = 0;
    unsigned minor_number = 0;
    std::sscanf(field[2].c_str(), "%u:%u", &major_number, &minor_number);
    mounts.push_back({Unescaped(field[4]), field[dash + 1], Unescaped(field[dash + 2]),
                      dash + 3 < field.size() ? field[dash + 3] : "",
                      makedev(major_number, minor_number)});
  }
  return mounts;
}

// The mount whose mount point is the longest one that contains `path` (a canonical path); of
// equal ones the last, which hides those before it.
std::optional<Mount> MountOf(const std::string& path) {
  std::optional<Mount> best;
  for (const Mount& mount : ReadMounts()) {
    const std::string& point = mount.mount_point;
    const bool contains = point == "/" || path == point ||
                          (path.rfind(point, 0) == 0 && path.size() > point.size() &&
                           path[point.size()] == '/');
    if (contains && (!best || point.size() >= best->mount_point.size())) best = mount;
  }
  return best;
}

// The value of `name=` among a mount's comma-separated super options; empty when it isn't there.
std::string SuperOption(const std::string& options, const std::string& name) {
  std::istringstream list(options);
  for (std::string option; std::getline(list, option, ',');) {
    if (option.rfind(name + "=", 0) == 0) return option.substr(name.size() + 1);
  }
  return "";
}

// The first line of a /sys file, without trailing blanks; empty when it can't be read.
std::string SysText(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string text;
  std::getline(in, text);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t')) {
    text.pop_back();
  }
  return text;
}

std::optional<BlockDevice> DeviceOf(dev_t device) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path link = "/sys/dev/block/" + std::to_string(major(device)) + ":" +
                        std::to_string(minor(device));
  const fs::path node = fs::canonical(link, error);
  if (error) return std::nullopt;
  const bool partition = fs::exists(node / "partition", error);
  const fs::path disk = partition ? node.parent_path() : node;
  BlockDevice facts;
  facts.name = node.filename().string();
  facts.disk = disk.filename().string();
  facts.model = SysText(disk / "device" / "model");
  const std::string sectors = SysText(disk / "size");  // in 512-byte units, whatever the device's
  if (!sectors.empty()) facts.size_bytes = std::atoll(sectors.c_str()) * 512;
  const std::string rotational = SysText(disk / "queue" / "rotational");
  if (!rotational.empty()) facts.rotational = rotational == "1";
  return facts;
}

// A block device named by its node: the device itself, with no mount and no free space. A RAM
// disk (brd's ramN, zram's zramN) keeps its data in memory.
FileSystemFacts DeviceFacts(const std::string& node, dev_t device) {
  FileSystemFacts facts;
  facts.type = "block device";
  facts.source = node;
  facts.device = DeviceOf(device);
  const std::string name = facts.device ? facts.device->disk : "";
  const auto numbered = [&](const std::string& prefix) {
    return name.size() > prefix.size() && name.rfind(prefix, 0) == 0 &&
           name.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
  };
  if (numbered("ram") || numbered("zram")) facts.in_memory = "the RAM disk " + name;
  return facts;
}

}  // namespace

const char* InMemoryType(const std::string& path) {
  // A block device is the drive itself, not the file system its node is in (/dev's).
  struct stat node;
  if (stat(path.c_str(), &node) == 0 && S_ISBLK(node.st_mode)) return nullptr;
  struct statfs facts;
  if (statfs(path.c_str(), &facts) != 0) return nullptr;
  if (facts.f_type == TMPFS_MAGIC) return "tmpfs";
  if (facts.f_type == RAMFS_MAGIC) return "ramfs";
  return nullptr;
}

std::string FileSystemType(const std::string& path) {
  const std::optional<FileSystemFacts> facts = DescribeFileSystem(path);
  return facts && !facts->type.empty() ? facts->type : "unknown";
}

std::int64_t FreeBytes(const std::string& folder) {
  const std::optional<FileSystemFacts> facts = DescribeFileSystem(folder);
  return facts ? facts->free_bytes : -1;
}

std::optional<FileSystemFacts> DescribeFileSystem(const std::string& path) {
  struct stat info;
  char resolved[PATH_MAX];
  if (stat(path.c_str(), &info) != 0 || realpath(path.c_str(), resolved) == nullptr) {
    return std::nullopt;
  }
  if (S_ISBLK(info.st_mode)) return DeviceFacts(resolved, info.st_rdev);
  FileSystemFacts facts;
  if (const auto mount = MountOf(resolved)) {
    facts.type = mount->type;
    facts.mount_point = mount->mount_point;
    facts.source = mount->source;
    if (mount->type == "overlay") {
      const std::string upper = Unescaped(SuperOption(mount->super_options, "upperdir"));
      if (const char* upper_type = upper.empty() ? nullptr : InMemoryType(upper)) {
        facts.in_memory = std::string("overlay with its upper layer on ") + upper_type;
      }
    }
  }
  if (const char* memory = InMemoryType(resolved)) facts.in_memory = memory;
  facts.device = DeviceOf(info.st_dev);
  struct statvfs space;
  if (statvfs(resolved, &space) == 0) {
    facts.free_bytes = static_cast<std::int64_t>(space.f_bavail) *
                       static_cast<std::int64_t>(space.f_frsize);
  }
  return facts;
}

std::string HostName() {
  struct utsname names;
  return uname(&names) == 0 ? names.nodename : "";
}

std::string KernelName() {
  struct utsname names;
  return uname(&names) == 0 ? std::string(names.sysname) + " " + names.release : "";
}

std::optional<DeviceMount> MountOnDevice(const std::string& device) {
  struct stat node;
  if (stat(device.c_str(), &node) != 0 || !S_ISBLK(node.st_mode)) return std::nullopt;
  const std::optional<BlockDevice> target = DeviceOf(node.st_rdev);
  if (!target) return std::nullopt;
  // A mount's own device number, or its source's when that is a device node (a file system
  // such as btrfs gives its files an anonymous device number).
  const auto on_target = [&](dev_t number) {
    const std::optional<BlockDevice> mounted = number != 0 ? DeviceOf(number) : std::nullopt;
    if (!mounted || (mounted->name != target->name && mounted->disk != target->name)) {
      return std::optional<std::string>();
    }
    return std::optional<std::string>(mounted->name);
  };
  for (const Mount& mount : ReadMounts()) {
    struct stat source;
    auto part = on_target(mount.device);
    if (!part && stat(mount.source.c_str(), &source) == 0 && S_ISBLK(source.st_mode)) {
      part = on_target(source.st_rdev);
    }
    if (part) return DeviceMount{*part, *part != target->name, mount.mount_point};
  }
  return std::nullopt;
}

std::string CpuModel() {
  // x86 names it "model name"; ARM and others "Hardware", "cpu model" or "Processor".
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line, other;
  while (std::getline(cpuinfo, line)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
    const std::size_t start = line.find_first_not_of(' ', colon + 1);
    const std::string value = start == std::string::npos ? "" : line.substr(start);
    if (key == "model name" && !value.empty()) return value;
    if ((key == "Hardware" || key == "cpu model" || key == "Processor") && other.empty()) {
      other = value;
    }
  }
  return other;
}

}  // namespace korvex
