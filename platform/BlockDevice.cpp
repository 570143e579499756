/*
 * Opens a block device read-only to ask for its size in bytes, giving -1 when the name holds a NUL
 * or either call fails.
 */
#include "platform/BlockDevice.h"

#include <fcntl.h>

#include "platform/Env.h"
#include "platform/FileName.h"
#include "platform/ScopedFd.h"

namespace korvex {

std::int64_t BlockDeviceSize(const std::string& name) {
  if (!NameFits(name)) return -1;
  Env& env = Env::Current();
  const ScopedFd device(env.Open(name.c_str(), O_RDONLY | O_NONBLOCK, 0));
  std::uint64_t size = 0;
  if (!device || env.DeviceSize(device.get(), &size) != 0) return -1;
  return static_cast<std::int64_t>(size);
}

}  // namespace korvex
