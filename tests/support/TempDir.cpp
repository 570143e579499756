#include "tests/support/TempDir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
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

// The files open in this process, each handle value tried in turn: GetProcessHandleCount gives
// 0 under wine, the system's list of every process's handles crashed wine's server here while
// processes started and ended, and the system keeps handles of other kinds that it opened at
// their first use (registry keys, object folders). Handles are small multiples of 4, the lowest
// free one given out first, so the search ends after a long run of values that are none.
int OpenDescriptorCount() {
  int count = 0;
  int misses = 0;
  for (std::uintptr_t value = 4; misses < 256; value += 4) {
    const HANDLE handle = reinterpret_cast<HANDLE>(value);
    DWORD flags;
    if (!GetHandleInformation(handle, &flags)) {
      ++misses;
      continue;
    }
    misses = 0;
    SetLastError(NO_ERROR);
    if (GetFileType(handle) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR) ++count;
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
  std::replace(file.begin() + static_cast<std::ptrdiff_t>(path_.size()), file.end(), '/',
               kSeparator);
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

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Utf8Path(folder))) {
    const std::u8string name = entry.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(Utf8Path(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace korvex::test
