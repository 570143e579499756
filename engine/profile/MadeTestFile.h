// The file that a profile's tests run on when the user names none: made anew in a folder,
// readable and writable by its owner only, filled with random bytes and flushed to the drive
// before any test, and removed again however the run ends.
#pragma once

#include <cstdint>
#include <string>

#include "platform/IoFile.h"

namespace korvex {

class MadeTestFile {
 public:
  // Makes "korvex-profile-<process id>.tmp" in the folder (a name ending in "/" or not), of
  // `size` bytes (a multiple of 1 MiB). Raises EFCreateError, EDirectIORefused or EWriteError
  // (a full drive among them); a file that the create made is removed before the error leaves.
  MadeTestFile(const std::string& folder, std::int64_t size, bool direct);
  MadeTestFile(const MadeTestFile&) = delete;
  MadeTestFile& operator=(const MadeTestFile&) = delete;

  const IoFile& File() const { return file_; }

 private:
  // Removes the file once it is made, after file_ has closed it (also when the fill fails).
  struct Remover {
    std::string name;
    bool made = false;
    ~Remover();
  };

  Remover remover_;
  IoFile file_;
};

}  // namespace korvex
