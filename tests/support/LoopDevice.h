// A loop device over a file, for a test's lifetime (root only): a real block device to read.
// Attached() is false, with the Reason(), when there is none; a test skips then.
#pragma once

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

namespace korvex::test {

class LoopDevice {
 public:
  explicit LoopDevice(const std::string& backing) {
    if (geteuid() != 0) {
      reason_ = "attaching a loop device needs root";
      return;
    }
    const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    const int number = control < 0 ? -1 : ioctl(control, LOOP_CTL_GET_FREE);
    if (control >= 0) close(control);
    const int file = open(backing.c_str(), O_RDONLY | O_CLOEXEC);
    name_ = "/dev/loop" + std::to_string(number);
    device_ = number < 0 ? -1 : open(name_.c_str(), O_RDONLY | O_CLOEXEC);
    if (device_ < 0 || file < 0 || ioctl(device_, LOOP_SET_FD, file) != 0) {
      reason_ = "no loop device could be attached";
      if (device_ >= 0) close(device_);
      device_ = -1;
    }
    if (file >= 0) close(file);
  }
  ~LoopDevice() {
    if (device_ < 0) return;
    ioctl(device_, LOOP_CLR_FD, 0);
    close(device_);
  }
  bool Attached() const { return device_ >= 0; }
  const std::string& Name() const { return name_; }
  const std::string& Reason() const { return reason_; }

 private:
  int device_ = -1;
  std::string name_;
  std::string reason_;
};

}  // namespace korvex::test
