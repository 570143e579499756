// The fixtures of the sustained tests as scoped objects: a FUSE file system that behaves like a
// misbehaving drive (fuse_drive.py, mounted by fuse_mount.sh), a loop device with ext4 under a
// blkio throttle (loop_throttle.sh) and plain loop devices to be written whole (loop_device.sh),
// each set up in its constructor (or as it is asked for) and torn down in its destructor, also
// when the test fails. All need root; Error() says why one can't be had.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/RunBinary.h"
#include "tests/support/TempDir.h"

namespace korvex::test {

inline std::string FixtureScript(const char* name) {
  return std::string(KORVEX_FIXTURES) + "/" + name;
}

inline bool Installed(const char* path) {
  return access(path, X_OK) == 0 || access(path, R_OK) == 0;
}

// Why the FUSE fixture can't run here, or "" when it can.
inline std::string FuseMissing() {
  if (geteuid() != 0) return "the FUSE fixtures need root";
  if (!Installed("/dev/fuse")) return "no /dev/fuse";
  if (!Installed("/usr/lib/python3/dist-packages/fusepy.py")) return "python3-fusepy is missing";
  if (!Installed("/usr/bin/fusermount3") && !Installed("/usr/bin/fusermount")) {
    return "fuse3 is missing";
  }
  return "";
}

// A fuse_drive.py file system mounted at `dir`/m with the options given.
class FuseDrive {
 public:
  FuseDrive(const TempDir& dir, const std::vector<std::string>& options)
      : dir_(dir), mount_(dir.File("m")) {
    std::vector<std::string> arguments{FixtureScript("fuse_mount.sh"), "up", mount_};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const BinaryResult up = RunBinary("/bin/bash", dir_, arguments);
    mounted_ = up.exit_code == 0;
    error_ = up.err;
  }
  ~FuseDrive() { RunBinary("/bin/bash", dir_, {FixtureScript("fuse_mount.sh"), "down", mount_}); }
  FuseDrive(const FuseDrive&) = delete;
  FuseDrive& operator=(const FuseDrive&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Error() const { return error_; }
  const std::string& Path() const { return mount_; }

 private:
  const TempDir& dir_;
  std::string mount_;
  bool mounted_ = false;
  std::string error_;
};

// A loop device of `size` with ext4 mounted at `dir`/lt/mnt, writes to it throttled to
// `write_bps` for the programs run through Run().
class ThrottledLoop {
 public:
  ThrottledLoop(const TempDir& dir, const std::string& size, long write_bps)
      : dir_(dir), state_(dir.File("lt")) {
    const BinaryResult up = RunBinary("/bin/bash", dir_,
                                      {FixtureScript("loop_throttle.sh"), "up", state_, size,
                                       std::to_string(write_bps)});
    ready_ = up.exit_code == 0;
    error_ = up.err;
  }
  ~ThrottledLoop() {
    RunBinary("/bin/bash", dir_, {FixtureScript("loop_throttle.sh"), "down", state_});
  }
  ThrottledLoop(const ThrottledLoop&) = delete;
  ThrottledLoop& operator=(const ThrottledLoop&) = delete;

  bool Ready() const { return ready_; }
  const std::string& Error() const { return error_; }
  std::string Path() const { return state_ + "/mnt"; }
  // The program run inside the throttled group.
  BinaryResult Run(const std::string& program, const std::vector<std::string>& arguments) const {
    std::vector<std::string> all{FixtureScript("loop_throttle.sh"), "run", state_, "--", program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return RunBinary("/bin/bash", dir_, all);
  }

 private:
  const TempDir& dir_;
  std::string state_;
  bool ready_ = false;
  std::string error_;
};

// Loop devices over files in `dir`/loops, each with a name of its own, all of them (and what is
// mounted from them) gone with this object.
class LoopDevices {
 public:
  explicit LoopDevices(const TempDir& dir) : dir_(dir), state_(dir.File("loops")) {
    RunBinary("/bin/mkdir", dir_, {"-p", state_});
  }
  ~LoopDevices() {
    RunBinary("/bin/bash", dir_, {FixtureScript("loop_device.sh"), "down", state_});
  }
  LoopDevices(const LoopDevices&) = delete;
  LoopDevices& operator=(const LoopDevices&) = delete;

  // The file a device made as `name` lies on, unless another was given.
  std::string Backing(const std::string& name) const { return state_ + "/" + name + ".img"; }
  std::string MountPoint(const std::string& name) const { return state_ + "/" + name + ".mnt"; }
  // A new device of `size` over Backing(name) (its bytes kept when it exists) or `backing`; ""
  // when none can be had, with Error() saying why.
  std::string Add(const std::string& name, const std::string& size,
                  const std::string& backing = "") {
    std::vector<std::string> arguments{FixtureScript("loop_device.sh"), "up", state_, name, size};
    if (!backing.empty()) arguments.push_back(backing);
    const BinaryResult up = RunBinary("/bin/bash", dir_, arguments);
    error_ = up.err;
    return up.exit_code == 0 ? up.out.substr(0, up.out.find('\n')) : "";
  }
  // ext4 on the device made as `name` mounted at MountPoint(name); `how` "part": on one partition
  // of it, "ro": mounted read-only.
  bool Mount(const std::string& name, const std::string& how = "") {
    std::vector<std::string> arguments{FixtureScript("loop_device.sh"), "mount", state_, name};
    if (!how.empty()) arguments.push_back(how);
    const BinaryResult mounted = RunBinary("/bin/bash", dir_, arguments);
    error_ = mounted.err;
    return mounted.exit_code == 0;
  }
  const std::string& Error() const { return error_; }

 private:
  const TempDir& dir_;
  std::string state_;
  std::string error_;
};

}  // namespace korvex::test
