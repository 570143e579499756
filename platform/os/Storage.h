// What the system tells about where a file's data lives: the file system it is on, that file
// system's mount, the block device under it and its free space; and the machine's name and
// kernel. Read from statfs, statvfs, /proc/self/mountinfo, /sys/dev/block and uname; nothing is
// changed, and nothing here lies inside a timed span.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korvex {

// A block device as /sys/dev/block describes it. For a partition, `disk`, `model`, `size_bytes`
// and `rotational` are those of the whole disk it is on.
struct BlockDevice {
  std::string name;               // "nvme0n1p2", "sda1", "dm-0"
  std::string disk;               // "nvme0n1"; the same as name for a whole disk
  std::string model;              // empty when the device tells none (virtual disks, dm)
  std::int64_t size_bytes = -1;   // -1 when unknown
  std::optional<bool> rotational; // a spinning disk; unknown when /sys doesn't say
};

struct FileSystemFacts {
  // The mount's file system type: "ext4", "tmpfs", "overlay"; "block device" for a device itself.
  std::string type;
  std::string mount_point;  // where that file system is mounted
  std::string source;       // the mount's source: "/dev/nvme0n1p2", "tmpfs", "overlay"
  // How the file system keeps its data only in memory, for the notes: "tmpfs", "ramfs",
  // "overlay with its upper layer on tmpfs", or for a RAM disk device "the RAM disk zram0"; empty
  // when it keeps it on a drive (or can't tell).
  std::string in_memory;
  std::optional<BlockDevice> device;  // none for a file system without a block device
  std::int64_t free_bytes = -1;       // space available to this user; -1 when unknown
};

// The facts for the file system that holds `path` (a file or a folder); none when the path
// can't be looked at (it doesn't exist). A block device is described as itself: type "block
// device", its node as the source, no mount point or free space, and the device it is.
std::optional<FileSystemFacts> DescribeFileSystem(const std::string& path);

// For the direct I/O of the profile and the sustained test: "tmpfs" or "ramfs" when the file
// system that holds `path` keeps its data in memory only (by statfs's magic number; never so on
// Windows, which doesn't tell), null for any other, for a block device, or when the path can't be
// looked at; the file system's type as its mount names it ("ext4"; Windows: the volume's, "NTFS"),
// "unknown" when the system doesn't say; and the bytes free to this user in the folder's file
// system, -1 when unknown (DescribeFileSystem's free_bytes on Linux).
const char* InMemoryType(const std::string& path);
std::string FileSystemType(const std::string& path);
std::int64_t FreeBytes(const std::string& folder);

// A mount on a block device: the device or partition mounted ("sdb1") and where.
struct DeviceMount {
  std::string device;
  bool partition = false;  // one of the device's partitions, not the device itself
  std::string mount_point;
};

// Linux only: a mount of the block device `device` or of one of its partitions (by the mount's
// device number or its source's), the first that /proc/self/mountinfo lists; none when nothing
// on it is mounted, or `device` is no block device.
std::optional<DeviceMount> MountOnDevice(const std::string& device);

// The machine's name (uname's nodename) and its kernel ("Linux 6.1.0-18-amd64").
std::string HostName();
std::string KernelName();
// The processor's model as the system names it ("AMD EPYC 7763 64-Core Processor"); "" when it
// doesn't say.
std::string CpuModel();

}  // namespace korvex
