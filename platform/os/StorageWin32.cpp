// On Windows the facts of where a file's data lives are not asked: the notes that rest on them
// (a file system kept in memory, the drive's free space) are left out, and the run's metadata
// names no file system.
#include <windows.h>

#include "platform/os/Storage.h"
#include "platform/os/Utf16.h"

namespace korvex {

std::optional<FileSystemFacts> DescribeFileSystem(const std::string&) { return std::nullopt; }

std::string HostName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
  return GetComputerNameW(name, &length) ? Narrow(std::wstring(name, length)) : "";
}

std::string KernelName() { return "Windows"; }

std::string CpuModel() {
  wchar_t name[256];
  DWORD size = sizeof name;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                   L"ProcessorNameString", RRF_RT_REG_SZ, nullptr, name, &size) != ERROR_SUCCESS) {
    return "";
  }
  std::string model = Narrow(name);
  while (!model.empty() && model.back() == ' ') model.pop_back();
  return model;
}

}  // namespace korvex
