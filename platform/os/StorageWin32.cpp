// On Windows the facts of where a file's data lives are not asked: the notes that rest on them
// (a file system kept in memory, the drive's free space) are left out, and the run's metadata
// names no file system.
#include <windows.h>

#include "platform/os/Storage.h"
#include "platform/os/Utf16.h"

namespace korvex {

std::optional<FileSystemFacts> DescribeFileSystem(const std::string&) { return std::nullopt; }

std::optional<DeviceMount> MountOnDevice(const std::string&) { return std::nullopt; }

std::string HostName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
  return GetComputerNameW(name, &length) ? Narrow(std::wstring(name, length)) : "";
}

std::string KernelName() { return "Windows"; }

}  // namespace korvex
