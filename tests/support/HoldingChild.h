// A forked child process that takes hold of something (a file open, a lock on it, a name's
// reservation) and keeps it until the parent lets go: another process at work on a file. POSIX
// only.
#pragma once

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace korvex::test {

class HoldingChild {
 public:
  // Forks a child that runs `hold`, which leaves what it takes with the child (a descriptor left
  // open, an object never freed) and is true when it got it; the child then tells the parent and
  // waits until released. A `hold` that is false or raises leaves the child holding nothing.
  explicit HoldingChild(const std::function<bool()>& hold) {
    int held[2];
    int release[2];
    if (pipe2(held, O_CLOEXEC) != 0) return;
    if (pipe2(release, O_CLOEXEC) != 0) {
      close(held[0]);
      close(held[1]);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(held[0]);
      close(release[1]);
      int status = 1;
      try {
        char byte;
        // Holds until the parent's end of the pipe closes.
        if (hold() && write(held[1], "h", 1) == 1 && read(release[0], &byte, 1) == 0) status = 0;
      } catch (...) {
      }
      _exit(status);
    }
    close(held[1]);
    close(release[0]);
    held_ = held[0];
    release_ = release[1];
  }
  HoldingChild(const HoldingChild&) = delete;
  HoldingChild& operator=(const HoldingChild&) = delete;
  ~HoldingChild() { Release(); }

  // True once the child holds what it took (false when it got nothing); waits until it tells.
  bool Holding() {
    char byte;
    return pid_ > 0 && read(held_, &byte, 1) == 1;
  }
  // Lets the child let go and end; true when it ended well.
  bool Release() {
    if (pid_ <= 0) return false;
    close(release_);
    close(held_);
    int status = -1;
    const bool ended = waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t pid_ = -1;
  int held_ = -1;
  int release_ = -1;
};

}  // namespace korvex::test
#endif
