// An owned file descriptor: closed through the current Env when its owner goes, or earlier by
// Close, which reports the system close's outcome. Move-only, so exactly one owner closes it.
#pragma once

#include <utility>

namespace korvex {

class ScopedFd {
 public:
  ScopedFd() = default;
  // Takes the descriptor (or -1, for none).
  explicit ScopedFd(int fd) : fd_(fd) {}
  // Closes the descriptor, its outcome not looked at.
  ~ScopedFd() { Close(); }
  ScopedFd(ScopedFd&& other) noexcept : fd_(other.Release()) {}
  ScopedFd& operator=(ScopedFd&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = other.Release();
    }
    return *this;
  }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Gives the descriptor up to a caller that keeps it from now on.
  int Release() { return std::exchange(fd_, -1); }

  // Closes now; false with LastSystemError() set when the system close fails. The descriptor is released
  // either way; holding none, there is nothing to close and the result is true.
  bool Close();

 private:
  int fd_ = -1;
};

}  // namespace korvex
