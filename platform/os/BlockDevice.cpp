/*
 * Asks a block device for its size through a descriptor held only for the call.
 */
#include "platform/os/BlockDevice.h"

#include "platform/os/Env.h"
#include "platform/os/FileName.h"
#include "platform/os/ScopedFd.h"

namespace korvex {

std::int64_t BlockDeviceSize(const std::string& name) {
  if (!NameFits(name)) return -1;
  Env& env = Env::Current();
  OpenRequest request{FileAccess::Read, FileSharing::Any};
  request.no_wait = true;
  const ScopedFd device(env.Open(name.c_str(), request));
  std::uint64_t size = 0;
  // The device is asked only when the open succeeded; either failure gives -1.
  if (!device || env.DeviceSize(device.get(), size) != 0) return -1;
  return static_cast<std::int64_t>(size);
}

}  // namespace korvex
