// A block device held for a test that writes it whole, destroying what it holds: named twice by
// the user (as the target and by the destructive flag) and the same device both times once links
// are followed, nothing of it mounted, and opened exclusively for the claim's whole life, so that
// nothing mounts or claims it while it is written.
#pragma once

#include <string>

#include "platform/os/ScopedFd.h"

namespace korvex {

class DeviceClaim {
 public:
  // Claims `device` when `named` (the destructive flag's value) names the same block device.
  // Raises EDeviceRefused, nothing written, "Will not write "<device>": " and why: "it is not a
  // block device", "--destroy-data-on names "<named>", which does not exist" / "..., a regular
  // file, not a device" / "..., another device" ("<named>" with its links followed), "its
  // partition <part> is mounted at <folder>" / "it is mounted at <folder>", "it is in use by a
  // file system, a swap area or another program (<system text>)"; other open failures raise
  // EFOpenError with the system's text.
  DeviceClaim(const std::string& device, const std::string& named);

  // The device's name with its links followed: "/dev/sdb".
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  ScopedFd held_;
};

}  // namespace korvex
