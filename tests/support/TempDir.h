// A fresh folder under the system's temporary folder for one test, removed with everything in
// it when the test ends.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korvex::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder's path (UTF-8), without a trailing separator.
  const std::string& Path() const { return path_; }
  // Path() + the separator ("/", on Windows "\\") + name, whose own "/" become the separator.
  std::string File(const std::string& name) const;

 private:
  std::string path_;
};

// The UTF-8 name as a path of the file system library.
std::filesystem::path Utf8Path(const std::string& name);

// Writes the bytes to the file, replacing it; reads a whole file back.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
// True when the file (or folder, or link) exists.
bool Exists(const std::string& path);
// The names in the folder, sorted.
std::vector<std::string> Names(const std::string& folder);
// The number of descriptors this process has open (on Windows: handles of files).
int OpenDescriptorCount();

}  // namespace korvex::test
