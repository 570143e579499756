// The temp file of one copy or write pass. Once the pass has created it, it is removed when the
// pass is over, whichever way the pass ends; a file the pass did not create is never removed.
#pragma once

#include <string>

namespace korvex {

class TempFile {
 public:
  explicit TempFile(const std::string& name) : name_(name) {}
  ~TempFile() { Remove(); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // The pass has created (or emptied) the file under its name.
  void Created() { created_ = true; }
  // Removes the file if the pass created it; its outcome is not looked at.
  void Remove();

 private:
  const std::string& name_;
  bool created_ = false;
};

}  // namespace korvex
