// On Windows the facts of where a file's data lives are not asked for a run: the notes that rest
// on them (a file system kept in memory, the drive's free space) are left out, and the run's
// metadata names no file system. The profile and the sustained test name the volume's file system
// and the sustained test's fill asks for the free space.
#include <windows.h>

#include "platform/os/Storage.h"
#include "platform/os/Utf16.h"

namespace korvex {

std::optional<FileSystemFacts> DescribeFileSystem(const std::string&) { return std::nullopt; }

std::optional<DeviceMount> MountOnDevice(const std::string&) { return std::nullopt; }

const char* InMemoryType(const std::string&) { return nullptr; }

// Asked through a handle of the name (a file or a folder, opened for no access at all):
// GetVolumeInformationW would read the volume's label and serial too, which wine complains of.
std::string FileSystemType(const std::string& path) {
  const HANDLE handle = CreateFileW(Widen(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return "unknown";
  wchar_t name[MAX_PATH + 1];
  const bool told = GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, nullptr,
                                                  name, MAX_PATH + 1);
  CloseHandle(handle);
  return told ? Narrow(std::wstring(name)) : "unknown";
}

std::int64_t FreeBytes(const std::string& folder) {
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceExW(Widen(folder).c_str(), &available, nullptr, nullptr)) return -1;
  return static_cast<std::int64_t>(available.QuadPart);
}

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
