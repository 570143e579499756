// A fresh folder under the system's temporary folder for one test, removed with everything in
// it when the test ends.
#pragma once

#include <string>

namespace korvex::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder's path, without a trailing "/".
  const std::string& Path() const { return path_; }
  // Path() + "/" + name.
  std::string File(const std::string& name) const;

 private:
  std::string path_;
};

// Writes the bytes to the file, replacing it; reads a whole file back.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
// True when the file (or folder, or link) exists.
bool Exists(const std::string& path);
// The number of descriptors this process has open (from /proc/self/fd).
int OpenDescriptorCount();

}  // namespace korvex::test
