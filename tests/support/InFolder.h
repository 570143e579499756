// The current folder changed for one test, and changed back at the end of its scope.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/TempDir.h"

namespace korvex::test {

class InFolder {
 public:
  explicit InFolder(const std::string& folder) {
    std::error_code error;
    previous_ = std::filesystem::current_path(error);
    if (!error) std::filesystem::current_path(Utf8Path(folder), error);
    entered_ = !error;
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;
  ~InFolder() {
    std::error_code error;
    if (entered_) std::filesystem::current_path(previous_, error);
    if (error) std::abort();  // every later test would run in the wrong folder
  }
  bool Entered() const { return entered_; }

 private:
  std::filesystem::path previous_;
  bool entered_ = false;
};

}  // namespace korvex::test
