#include "tests/support/TempDir.h"

#ifdef _WIN32
#include <windows.h>
#include <winternl.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace korvex::test {

#ifdef _WIN32
constexpr char kSeparator = '\\';

// A folder of a random name under GetTempPathW's folder, made anew.
TempDir::TempDir() {
  std::random_device random;
  const std::filesystem::path top = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path folder = top / ("korvex-test-" + std::to_string(random()));
    if (CreateDirectoryW(folder.c_str(), nullptr)) {
      const std::u8string name = folder.u8string();
      path_.assign(name.begin(), name.end());
      return;
    }
  }
  throw std::runtime_error("cannot make a folder under " + top.string());
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Make everything removable again, in case a test made a file read-only.
  for (auto it = std::filesystem::recursive_directory_iterator(Utf8Path(path_), ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  std::filesystem::remove_all(Utf8Path(path_), ignored);
}

bool Exists(const std::string& path) {
  return GetFileAttributesW(Utf8Path(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

// One entry of the system's list of every open handle.
struct HandleEntry {
  ULONG process_id;
  UCHAR type;
  UCHAR flags;
  USHORT value;
  PVOID object;
  ACCESS_MASK access;
};

// The list: the count of entries, then the entries.
struct HandleList {
  ULONG count;
  HandleEntry first;
};

// This process's entries of the system's list.
std::vector<HandleEntry> OwnHandles() {
  constexpr auto kSystemHandleInformation = static_cast<SYSTEM_INFORMATION_CLASS>(16);
  constexpr NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004L);
  std::vector<char> buffer(1 << 16);
  NTSTATUS status;
  while ((status = NtQuerySystemInformation(kSystemHandleInformation, buffer.data(),
                                            static_cast<ULONG>(buffer.size()), nullptr)) ==
         kInfoLengthMismatch) {
    buffer.resize(buffer.size() * 2);
  }
  if (status != 0) throw std::runtime_error("cannot list the open handles");
  ULONG count;
  std::memcpy(&count, buffer.data(), sizeof count);
  const char* entries = buffer.data() + offsetof(HandleList, first);
  std::vector<HandleEntry> own;
  for (ULONG i = 0; i < count; ++i) {
    HandleEntry entry;
    std::memcpy(&entry, entries + i * sizeof entry, sizeof entry);
    if (entry.process_id == GetCurrentProcessId()) own.push_back(entry);
  }
  return own;
}

// The type number the list gives the handle.
UCHAR TypeOf(HANDLE handle) {
  for (const HandleEntry& entry : OwnHandles()) {
    if (entry.value == reinterpret_cast<std::uintptr_t>(handle)) return entry.type;
  }
  throw std::runtime_error("a handle is missing from the list");
}

}  // namespace

// The files and mutexes (the name reservations) open in this process, from the system's list of
// every handle: GetProcessHandleCount gives 0 under wine, and the system keeps handles of other
// kinds open that it opened at their first use (registry keys, object folders).
int OpenDescriptorCount() {
  static const std::pair<UCHAR, UCHAR> types = [] {
    const HANDLE file = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
    const std::pair<UCHAR, UCHAR> found{TypeOf(file), TypeOf(mutex)};
    CloseHandle(file);
    CloseHandle(mutex);
    return found;
  }();
  int count = 0;
  for (const HandleEntry& entry : OwnHandles()) {
    if (entry.type == types.first || entry.type == types.second) ++count;
  }
  return count;
}
#else
constexpr char kSeparator = '/';

TempDir::TempDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvex-test-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = buffer.data();
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Make everything removable again, in case a test took write permission away.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      chmod(it->path().c_str(), 0700);
    }
  }
  chmod(path_.c_str(), 0700);
  std::filesystem::remove_all(path_, ignored);
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

int OpenDescriptorCount() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir) != nullptr) ++count;
    closedir(dir);
  }
  return count - 3;  // ".", ".." and the folder's own descriptor
}
#endif

std::string TempDir::File(const std::string& name) const {
  std::string file = path_ + kSeparator + name;
  std::replace(file.begin() + static_cast<std::ptrdiff_t>(path_.size()), file.end(), '/', kSeparator);
  return file;
}

std::filesystem::path Utf8Path(const std::string& name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(Utf8Path(path), std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(Utf8Path(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace korvex::test
