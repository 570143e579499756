// A small tmpfs mounted on a folder for one test, to show a full drive or a read-only file
// system for real. Mounting needs root; a test skips when Mounted() is false.
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace korvex::test {

class Tmpfs {
 public:
  // Makes the folder and mounts a tmpfs of `size` bytes ("64k" style) on it.
  Tmpfs(const std::string& folder, const std::string& size) : folder_(folder), size_(size) {
    if (geteuid() != 0) {
      reason_ = "mounting a tmpfs needs root";
      return;
    }
    const std::string options = "size=" + size_;
    if (mkdir(folder_.c_str(), 0755) != 0 ||
        mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      reason_ = "cannot mount a tmpfs on " + folder_ + ": " + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  // Unmounts, also while something on it is still open.
  ~Tmpfs() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  Tmpfs(const Tmpfs&) = delete;
  Tmpfs& operator=(const Tmpfs&) = delete;

  bool Mounted() const { return mounted_; }
  // Why it isn't mounted, for the skip message.
  const std::string& Reason() const { return reason_; }
  // Mounts the file system anew read-only; true when that worked.
  bool MakeReadOnly() {
    const std::string options = "size=" + size_;
    return mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, options.c_str()) == 0;
  }

 private:
  std::string folder_;
  std::string size_;
  std::string reason_;
  bool mounted_ = false;
};

}  // namespace korvex::test
