/*
 * Compares the two names by stat, then looks for a mount, and opens the device last, writing
 * nothing itself. Each failed step throws out of the constructor, so a finished claim always holds
 * an open descriptor. The exclusive open also catches what the mount check can't see, such as
 * swap, or a mount made since.
 */
#include "platform/os/DeviceClaim.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/errors/Exceptions.h"
#include "platform/os/Env.h"
#include "platform/os/Storage.h"
#include "platform/os/SystemCodes.h"
#include "platform/os/SystemError.h"

namespace korvex {
namespace {

// The name with its links followed, or made absolute when it can't be.
std::string Resolved(const std::string& name) {
  char resolved[PATH_MAX];
  // realpath fails for a missing name, which the messages must still show.
  return realpath(name.c_str(), resolved) != nullptr ? resolved : AbsolutePath(name);
}

}  // namespace

DeviceClaim::DeviceClaim(const std::string& device, const std::string& named)
    : name_(Resolved(device)) {
  // Always throws, so each check below may rely on those before it.
  const auto refuse = [&](const std::string& why) {
    throw EDeviceRefused("Will not write \"" + name_ + "\": " + why);
  };
  struct stat target;
  if (stat(name_.c_str(), &target) != 0) {
    throw EFOpenError(FileErrorText("Cannot open", name_, SystemMessage(LastSystemError())));
  }
  if (!S_ISBLK(target.st_mode)) refuse("it is not a block device");
  const std::string flag = "--destroy-data-on names \"" + Resolved(named) + "\"";
  struct stat other;
  if (stat(named.c_str(), &other) != 0) refuse(flag + ", which does not exist");
  if (!S_ISBLK(other.st_mode)) {
    refuse(flag + (S_ISREG(other.st_mode) ? ", a regular file, not a device"
                                          : ", not a block device"));
  }
  // st_rdev is the device a node stands for, st_dev the one it is stored on; two nodes for 8:16
  // match.
  if (other.st_rdev != target.st_rdev) refuse(flag + ", another device");
  if (const auto mount = MountOnDevice(name_)) {
    refuse((mount->partition ? "its partition " + mount->device + " is" : std::string("it is")) +
           " mounted at " + mount->mount_point);
  }
  // Reading is enough: this descriptor only holds the device.
  OpenRequest request{FileAccess::Read, FileSharing::Any};
  request.no_wait = true;
  request.exclusive = true;
  held_ = ScopedFd(Env::Current().Open(name_.c_str(), request));
  if (!held_) {
    const int error = LastSystemError();
    if (error == EBUSY) {
      refuse("it is in use by a file system, a swap area or another program (" +
             SystemMessage(error) + ")");
    }
    throw EFOpenError(FileErrorText("Cannot open", name_, SystemMessage(error)));
  }
}

}  // namespace korvex
